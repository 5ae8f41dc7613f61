#!/usr/bin/env bash
# End-to-end run of the wake-up alarm: the real pemika with "WakeSV=1" starts pemika_wake, and
# alarms that pemika_config imports while the calendar runs reach the kernel's wake-up alarm at
# once: first one three days ahead (beyond the next-alarm slot's two days), then one ten minutes
# ahead. Read back from the helper's timerfd in /proc: clock 8 (CLOCK_REALTIME_ALARM), going off
# the lead (60 s) before the alarm. The machines run as root, which holds cap_wake_alarm.
#
# usage: run_wake.sh PEMIKA SCREENSHOT-TOOL OUTPUT-FOLDER
set -euo pipefail

source "$(dirname "$0")/lib.sh"
e2e_args "PEMIKA SCREENSHOT-TOOL OUTPUT-FOLDER" "$@"
require_tools Xvfb xdotool iconv pgrep
e2e_begin pemika-wake
trap 'fail "line $LINENO: \"$BASH_COMMAND\" failed"' ERR

start_display
export HOME=$work/home
mkdir -p "$HOME"
prog=$work/program
make_program_folder "$prog"
LC_ALL=C sed -i 's/^SplashSV=.*/SplashSV=0\r/; s/^WakeSV=.*/WakeSV=1\r/' "$prog/tvnk.ini"
[[ $(settings_value "$prog/tvnk.ini" WakeSV) == 1 ]] || fail "the template has no WakeSV key to set"
first_name=$(settings_text "$prog/tvnk.ini" | sed -n 's/^Member=\([^,]*\),.*/\1/p')
first_dir=$(settings_text "$prog/tvnk.ini" | sed -n 's/^MemberDir=\([^,]*\),.*/\1/p')
write_silent_wav "$prog/movie/$first_dir/ring.wav"

launch_calendar "$prog" 30 "the calendar window appearing"
wait_for 10 "pemika_wake starting" pgrep -P "$pid" -x pemika_wake
helper=$(pgrep -P "$pid" -x pemika_wake)
pass "pemika started pemika_wake (pid $helper)"

# timer_field FIELD: the helper's timerfd's line FIELD, from its fdinfo.
timer_field() {
    local info
    for info in /proc/"$helper"/fdinfo/*; do
        if grep -q '^clockid:' "$info" 2>/dev/null; then
            sed -n "s/^$1: *//p" "$info"
            return 0
        fi
    done
    return 1
}
# armed_for EPOCH: the timer goes off 60 s before EPOCH, give or take the seconds of the check.
armed_for() {
    local remaining expected
    remaining=$(timer_field it_value | sed -n 's/^(\([0-9]*\),.*/\1/p')
    expected=$(($1 - 60 - $(date +%s)))
    [[ -n $remaining ]] && ((remaining >= expected - 2 && remaining <= expected + 1))
}
# import_at EPOCH: pemika_config imports one event at that minute, as a user would from a script.
import_at() {
    local ics=$work/event-$1.ics
    printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//pemika tests//EN\r\nBEGIN:VEVENT\r\nUID:%s@pemika.test\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:%s\r\nSUMMARY:wake %s\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n' \
        "$1" "$(date -d "@$1" +%Y%m%dT%H%M00)" "$1" >"$ics"
    "$prog/pemika_config" --import-ics "$ics" --member "$first_name" --file ring.wav >"$work/import.out" 2>&1 ||
        fail "pemika_config --import-ics exited non-zero: $(cat "$work/import.out")"
}

minute=$(($(date +%s) / 60 * 60))
step "an alarm three days ahead"
far=$((minute + 3 * 86400 + 600))
import_at "$far"
imported=$SECONDS
wait_for 3 "the wake-up alarm set for the alarm three days ahead" armed_for "$far"
[[ $(timer_field clockid) == 8 ]] || fail "the helper's timer is not on CLOCK_REALTIME_ALARM"
pass "armed for $(date -d "@$far" '+%F %H:%M') within $((SECONDS - imported)) s of the import"

step "an alarm ten minutes ahead"
near=$((minute + 600))
import_at "$near"
imported=$SECONDS
wait_for 3 "the wake-up alarm moved to the alarm ten minutes ahead" armed_for "$near"
pass "armed for $(date -d "@$near" '+%F %H:%M') within $((SECONDS - imported)) s of the import"

step "the helper ends with the calendar"
kill -TERM "$pid"
wait_exit "$pid" 10 pemika
for _ in $(seq 50); do running "$helper" || break; sleep 0.1; done
! running "$helper" || fail "pemika_wake outlived the calendar"
pass "pemika_wake ended with pemika"
