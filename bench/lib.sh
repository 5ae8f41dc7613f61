# shellcheck shell=bash
# What the whole-process benchmarks (bench/startup, bench/alarms) share: reading a process's
# figures from /proc, the median, and dropping files from the page cache. Sourced, not run.

running() {
    # The process may go between the two looks.
    [[ -r /proc/$1/stat ]] && [[ $(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1) != Z ]]
}
# Run time of all the threads of the processes PID..., in nanoseconds, and their voluntary
# context switches (each one a sleep that ended: a wake-up); their VmRSS added up.
cpu_ns() {
    local p
    for p; do cat /proc/"$p"/task/*/schedstat; done 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'
}
wakeups() {
    local p
    for p; do cat /proc/"$p"/task/*/status; done 2>/dev/null |
        awk '/^voluntary_ctxt_switches:/ { s += $2 } END { print s + 0 }'
}
rss_kib() {
    local p
    for p; do cat /proc/"$p"/status; done 2>/dev/null | awk '/^VmRSS:/ { s += $2 } END { print s + 0 }'
}
# process_tree PID: the process and all its descendants (a player process, say), one a line.
process_tree() {
    ps -e -o pid=,ppid= | awk -v root="$1" '
        { parent[$1] = $2 }
        END {
            inside[root] = 1
            do {
                grown = 0
                for (p in parent)
                    if (!(p in inside) && (parent[p] in inside)) { inside[p] = 1; grown = 1 }
            } while (grown)
            for (p in inside) print p
        }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# drop_page_cache FILE...: asks the kernel to forget the files' cached pages
# (POSIX_FADV_DONTNEED; pages still mapped by a running process stay).
drop_page_cache() {
    python3 - "$@" <<'PY'
import os, sys
for path in sys.argv[1:]:
    try:
        fd = os.open(path, os.O_RDONLY)
    except OSError:
        continue
    try:
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)
PY
}

# --- a private X display for the start-up figures (bench/startup, bench/deep_folder) ---------
# start_x_session WORK: Xvfb with a black root (-br, which first_paint relies on) on a display
# number of its own, and trayer in it, so the calendar finds a tray as on a desktop. Exports
# DISPLAY, QT_QPA_PLATFORM=xcb and XDG_RUNTIME_DIR (a private folder, kept in x_runtime for the
# caller to remove), and adds the processes to the caller's `started` array. Returns 1, having
# said why, when the server or the tray does not come up.
start_x_session() {
    local work=$1 i
    export QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
    # A session's runtime folder (/run/user/UID) is a memory file system, where the
    # single-instance lock costs no disk flush; /dev/shm stands for it where there is one.
    x_runtime=$(mktemp -d /dev/shm/pemika-runtime.XXXXXX 2>/dev/null) || x_runtime=$(mktemp -d "$work/runtime.XXXXXX")
    chmod 700 "$x_runtime"
    export XDG_RUNTIME_DIR=$x_runtime
    Xvfb -displayfd 3 -br -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    started+=($!)
    for ((i = 0; i < 200; ++i)); do
        grep -q '^[0-9]' "$work/display" && break
        sleep 0.05
    done
    grep -q '^[0-9]' "$work/display" || { echo "Xvfb did not report a display" >&2; return 1; }
    DISPLAY=:$(head -n 1 "$work/display")
    export DISPLAY
    trayer --edge top --align right --widthtype request --height 24 >"$work/trayer.log" 2>&1 &
    started+=($!)
    timeout 20 xdotool search --sync --onlyvisible --class trayer >/dev/null || { echo "trayer did not come up" >&2; return 1; }
}

# launch_painted FIRST-PAINT RESULT LOG PROGRAM [ARGUMENTS...]: starts PROGRAM under first_paint,
# watching for the calendar's collapsed size (634 x 52), and waits for its figures; sets pid,
# window, map_ms and paint_ms and adds the pid to `started`. Returns 1, having said why, when
# first_paint gives none within 30 s.
launch_painted() {
    local tool=$1 result=$2 log=$3 i
    shift 3
    rm -f "$result"
    "$tool" 634 52 "$result" "$@" >>"$log" 2>&1 &
    pid=$!
    started+=("$pid")
    for ((i = 0; i < 600; ++i)); do
        [[ -f $result ]] && break
        sleep 0.05
    done
    [[ -f $result ]] || { echo "$1: first_paint gave no result within 30 s" >&2; return 1; }
    read -r window map_ms paint_ms <"$result"
    [[ $window =~ ^[0-9]+$ ]] || { echo "$1: $(cat "$result")" >&2; return 1; }
}

# end_calendar PID WINDOW: ends pemika through its exit button, as a user ends it, so that no
# stale lock is left; returns 1 when it is still running 10 s after the click.
end_calendar() {
    local i
    xdotool mousemove --window "$2" 15 15 click 1
    for ((i = 0; i < 100; ++i)); do
        running "$1" || break
        sleep 0.1
    done
    running "$1" && { echo "pemika did not end within 10 s of a click on its exit button" >&2; return 1; }
    wait "$1" 2>/dev/null || true
}

# start_null_sound WORK: a private PulseAudio server with one null sink and the native protocol,
# nothing else, in XDG_RUNTIME_DIR (start_x_session's), as a desktop's sound server stands for
# the calendar's check of the alarm path: without one that check puts up a box. Exports
# PULSE_SERVER and PULSE_COOKIE and adds the server to `started`; returns 1, having said why,
# when it does not answer.
start_null_sound() {
    local work=$1 i
    unset PULSE_SERVER
    export PULSE_COOKIE=$work/pulse-cookie
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --log-target=stderr \
        -L "module-null-sink sink_name=nullsink" -L "module-native-protocol-unix auth-anonymous=1" \
        >"$work/pulseaudio.log" 2>&1 &
    started+=($!)
    export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native
    for ((i = 0; i < 150; ++i)); do
        pactl info >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "pulseaudio did not answer: $(tail -n 5 "$work/pulseaudio.log")" >&2
    return 1
}
