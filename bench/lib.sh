# shellcheck shell=bash
# What the whole-process benchmarks (bench/startup, bench/alarms) share: reading a process's
# figures from /proc, the median, and dropping files from the page cache. Sourced, not run.

running() {
    [[ -r /proc/$1/stat ]] && [[ $(sed 's/.*) //' "/proc/$1/stat" | cut -d' ' -f1) != Z ]]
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
