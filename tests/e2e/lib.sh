# The pieces every end-to-end script shares: its work folder and the processes it starts, the
# checks and how they fail, a private X server, windows found by name, screenshots, the settings
# file read as text, and a copy of the built program folder. Sourced, not run.
#
# The sourcing script has, before e2e_begin (e2e_args sets them from its arguments): out_dir
# (screenshots), shot_tool (TOOL FILE.png [WINDOW-ID]) and template_folder (the built program
# folder). It may define on_failure, which fail() runs first (a screenshot of the whole screen, say).

# e2e_args "NAME..." "$@": takes the script's arguments by the names its usage gives them, or
# prints that usage and ends with 2. PEMIKA sets pemika_exe and template_folder (its folder, the
# default program folder); SCREENSHOT-TOOL, RECORDER, PROBE, STORE-SECRET and SOURCE-TREE set
# shot_tool, recorder, probe, store_secret and source_tree; each of those is made absolute.
# OUTPUT-FOLDER sets out_dir as given (it may not exist yet).
e2e_args() {
    local -a names
    read -r -a names <<<"$1"
    shift
    if (($# != ${#names[@]})); then
        echo "usage: $0 ${names[*]}" >&2
        exit 2
    fi
    local name
    for name in "${names[@]}"; do
        case $name in
        PEMIKA)
            pemika_exe=$(realpath "$1")
            template_folder=$(dirname "$pemika_exe")
            ;;
        SCREENSHOT-TOOL) shot_tool=$(realpath "$1") ;;
        RECORDER) recorder=$(realpath "$1") ;;
        PROBE) probe=$(realpath "$1") ;;
        STORE-SECRET) store_secret=$(realpath "$1") ;;
        SOURCE-TREE) source_tree=$(realpath "$1") ;;
        OUTPUT-FOLDER) out_dir=$1 ;;
        *)
            echo "e2e_args: $0 names an argument this library does not know: $name" >&2
            exit 2
            ;;
        esac
        shift
    done
}

# require_tools TOOL...: the setup installs them; a missing one ends the run before anything starts.
require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || {
            echo "FAIL: $tool is not installed (scripts/setup installs it)" >&2
            exit 1
        }
    done
}

# e2e_begin NAME: the work folder, the list of started processes and the traps that stop them.
e2e_begin() {
    mkdir -p "$out_dir"
    work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    started=() # every background process this script started, oldest first
    user=$(id -un)
    trap e2e_cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    # ctest may end the script with SIGKILL on its timeout, which no trap sees. This watcher
    # outlives such a kill by a second and then stops whatever the script had started.
    : >"$work/started"
    e2e_watch $$ "$work/started" >/dev/null 2>&1 </dev/null &
}
e2e_watch() {
    local script=$1 list=$2
    while kill -0 "$script" 2>/dev/null; do
        sleep 1
    done
    [[ -f $list ]] && xargs -r kill -KILL <"$list" 2>/dev/null
    rm -rf "$work"
}
# remember PID: stopped at the end, newest first.
remember() {
    started+=("$1")
    echo "$1" >>"$work/started"
}
stop_started() {
    local i pid any
    for ((i = ${#started[@]} - 1; i >= 0; --i)); do
        kill -TERM "${started[i]}" 2>/dev/null || true
    done
    for ((i = 0; i < 20; ++i)); do
        any=0
        for pid in "${started[@]}"; do
            kill -0 "$pid" 2>/dev/null && any=1
        done
        ((any)) || break
        sleep 0.1
    done
    for pid in "${started[@]}"; do
        kill -KILL "$pid" 2>/dev/null || true
    done
    # A bare "wait" would wait for every child, the watcher of e2e_begin too, which waits for this
    # script: a failure before anything was started would hang until ctest's timeout.
    ((${#started[@]} == 0)) || wait "${started[@]}" 2>/dev/null || true
}
e2e_cleanup() {
    local rc=$?
    trap - EXIT INT TERM ERR
    stop_started
    # A program stopped a moment ago may still be saving into the work folder as it ends; the
    # folder going away late must not turn a run's result around.
    local try
    for try in 1 2 3 4 5; do
        rm -rf "$work" 2>/dev/null && break
        sleep 0.5
    done
    [[ ! -e $work ]] || echo "note: could not remove $work" >&2
    exit "$rc"
}

# screen_on_failure NAME: a failure keeps the whole screen as it stood in OUTPUT/NAME_failure.png,
# for whoever looks into it, and a command that fails outside a check still says where.
screen_on_failure() {
    failure_shot=$out_dir/$1_failure.png
    on_failure() {
        [[ -n ${DISPLAY:-} ]] && "$shot_tool" "$failure_shot" >/dev/null 2>&1 &&
            echo "screen at the failure: $failure_shot" >&2
    }
    trap 'fail "line $LINENO: \"$BASH_COMMAND\" failed"' ERR
}

fail() {
    echo "FAIL: $*" >&2
    if declare -F on_failure >/dev/null; then
        on_failure || true
    fi
    local log
    for log in "$work"/*.log; do
        [[ -s $log ]] || continue
        echo "---- $(basename "$log")" >&2
        tail -n 40 "$log" >&2
    done
    exit 1
}
pass() { echo "  ok: $*"; }
step() { echo "== $*"; }

# wait_for SECONDS WHAT COMMAND...: polls COMMAND every 0.1 s.
wait_for() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || fail "$what did not happen within $seconds s"
        sleep 0.1
    done
}

running() {
    # A child that has ended stays a zombie until waited for; it does not count as running.
    [[ -r /proc/$1/stat ]] && [[ $(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1) != Z ]]
}
# wait_exit PID SECONDS [WHAT]: waits for the process to end and sets rc to its exit code.
wait_exit() {
    local pid=$1 seconds=$2 what=${3:-the program} deadline=$((SECONDS + $2))
    while running "$pid"; do
        ((SECONDS < deadline)) || fail "$what (pid $pid) did not end within $seconds s"
        sleep 0.1
    done
    rc=0
    wait "$pid" || rc=$?
}

# start_display: a private X server; Qt on it, with no session bus and no leak report at exit.
start_display() {
    export QT_QPA_PLATFORM=xcb # the test command sets offscreen for the widget tests
    unset WAYLAND_DISPLAY
    # Without a session bus Qt uses the X tray protocol; a developer's own bus would send the
    # icon to their real desktop.
    unset DBUS_SESSION_BUS_ADDRESS
    export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
    export XDG_RUNTIME_DIR=$work/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    remember $!
    wait_for 20 "Xvfb reporting its display number" grep -q '^[0-9]' "$work/display"
    DISPLAY=:$(head -n 1 "$work/display")
    export DISPLAY
}

# start_session_bus: a private D-Bus session bus for the programs this script starts.
start_session_bus() {
    dbus-daemon --session --nofork --print-address=3 3>"$work/bus" >"$work/dbus.log" 2>&1 &
    remember $!
    wait_for 10 "dbus-daemon printing its address" grep -q . "$work/bus"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
    export DBUS_SESSION_BUS_ADDRESS
}
# start_recorder [ACTION]: the notification recorder ($recorder) on the session bus, writing to
# $work/notifications; with ACTION it presses that button of each notification.
start_recorder() {
    "$recorder" "$work/notifications" "$@" >"$work/recorder.log" 2>&1 &
    remember $!
    wait_for 10 "the recorder owning the service" grep -q ready "$work/recorder.log"
}

# One mapped window of the process with a name matching the pattern; empty if none. xdotool may
# give up on a window that goes away while it searches: what it printed still counts.
visible_window() {
    local try found errors
    errors=$(mktemp)
    for try in 1 2 3 4 5; do
        found=$(xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>"$errors") || true
        [[ -n $found ]] && break
        # A window that goes away during the search (the outline of an opening window's animation)
        # ends xdotool with an X error, which is not "none found": the search is made again.
        grep -q '^X Error' "$errors" || break
    done
    rm -f "$errors"
    head -n 1 <<<"$found"
}
window_position() { xdotool getwindowgeometry "$1" | sed -n 's/^ *Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p'; }
window_size() { xdotool getwindowgeometry "$1" | sed -n 's/^ *Geometry: \([0-9]*x[0-9]*\).*/\1/p'; }
size_is() { [[ $(window_size "$1") == "$2" ]]; }

# save_shot NAME WINDOW: a PNG of the window under out_dir, after shot_settle seconds (0 unless set).
save_shot() {
    local name=$1 window=$2
    sleep "${shot_settle:-0}"
    "$shot_tool" "$out_dir/$name" "$window" >>"$work/screenshot.log" 2>&1 ||
        fail "the screenshot tool could not save $name of window $window"
    [[ -s $out_dir/$name ]] || fail "$name is empty"
    pass "screenshot $out_dir/$name"
}

# The settings file as text: CP932 to UTF-8, CR LF to LF.
settings_text() { iconv -f CP932 -t UTF-8 "$1" | tr -d '\r'; }
settings_value() { settings_text "$1" | sed -n "s/^$2=//p"; }

# make_program_folder DEST: a copy of the built program folder; the copy's own executable makes it
# its program folder. Leftovers of someone running the build's folder by hand would hide the first
# start.
make_program_folder() {
    cp -a "$template_folder" "$1"
    rm -rf "$1/${user}_tvnk.ini" "$1/alarm/$user"
}

# Windows of the process $pid: one matching the pattern is shown, or none is.
# launch_calendar PROG SECONDS WHAT: starts the program folder's pemika, its output in
# $work/pemika.log, and waits for its calendar window, found by the folder's title; sets pid,
# title_pattern and W.
launch_calendar() {
    title_pattern=$(exact_pattern "$(settings_value "$1/tvnk.ini" Title)")
    "$1/pemika" >"$work/pemika.log" 2>&1 &
    pid=$!
    remember "$pid"
    wait_for "$2" "$3" shown "$title_pattern"
    W=$(visible_window "$pid" "$title_pattern")
}
shown() { [[ -n $(visible_window "$pid" "$1") ]]; }
hidden() { [[ -z $(visible_window "$pid" "$1") ]]; }
# close_check_box TENTHS: the start's check of the alarm path may say something in a box of its
# own ("Pemika"): it is waited for up to TENTHS tenths of a second and answered.
close_check_box() {
    box_up() { [[ -n $(visible_window "$pid" '^Pemika$') ]]; }
    local i
    for ((i = 0; i < $1; ++i)); do
        box_up && break
        sleep 0.1
    done
    if box_up; then
        timeout 10 xdotool windowfocus --sync "$(visible_window "$pid" '^Pemika$')" || true
        xdotool key Return
        wait_for 10 "the check's box closing" bash -c "[[ -z \$(xdotool search --all --onlyvisible --pid $pid --name '^Pemika\$' 2>/dev/null) ]]"
    fi
}
# start_in_tray PROG TENTHS: launch_calendar, the check's box closed (close_check_box TENTHS), then
# into the tray with its MINIMIZE button.
start_in_tray() {
    launch_calendar "$1" 30 "the calendar window appearing"
    close_check_box "$2"
    xdotool mousemove --sync --window "$W" 572 40 click 1 # MINIMIZE: into the tray
    wait_for 10 "the calendar going into the tray" hidden "$title_pattern"
}
# click_at WINDOW X Y [COUNT]: clicks at a point of a window, once or COUNT times (a double-click).
click_at() {
    xdotool mousemove --sync --window "$1" "$2" "$3"
    xdotool click --repeat "${4:-1}" --delay 60 1
}
# exact_pattern TEXT: a window-name pattern matching TEXT and nothing else.
exact_pattern() { printf '^%s$' "$(printf '%s' "$1" | sed 's/[][\.*^$()+?{}|]/\\&/g')"; }
# write_silent_wav FILE: a 0.1 s silent WAV (8 kHz, 8-bit mono), enough to play and end.
write_silent_wav() {
    {
        printf 'RIFF\x44\x03\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x40\x1f\x00\x00\x01\x00\x08\x00'
        printf 'data\x20\x03\x00\x00'
        head -c 800 /dev/zero | tr '\0' '\200'
    } >"$1"
}
