#!/usr/bin/env bash
# End-to-end run of putting an alarm off from its notification: the real pemika, in the tray on a
# private X server with a sound server, a private session bus and a recording notification
# service that presses "5分後にもう一度". The alarm stops, its notification is withdrawn and
# "snooze.txt" holds it five minutes on, in CP932 with CR LF. Pemika is ended and started again
# with the put-off alarm moved to the next minute (the only shortening, in the test alone): it
# rings there, with its own message, once.
#
# usage: run_snooze.sh PEMIKA RECORDER SCREENSHOT-TOOL OUTPUT-FOLDER
set -euo pipefail

source "$(dirname "$0")/lib.sh"
e2e_args "PEMIKA RECORDER SCREENSHOT-TOOL OUTPUT-FOLDER" "$@"
require_tools Xvfb trayer xdotool iconv dbus-daemon pulseaudio pactl
e2e_begin pemika-snooze
on_failure() {
    [[ -n ${DISPLAY:-} ]] && "$shot_tool" "$out_dir/snooze_failure.png" >/dev/null 2>&1 &&
        echo "screen at the failure: $out_dir/snooze_failure.png" >&2
    [[ -f $work/pemika.log ]] && tail -n 20 "$work/pemika.log" >&2
    return 0
}
trap 'fail "line $LINENO: \"$BASH_COMMAND\" failed"' ERR

start_display
# The alarm must still play when the button is pressed: a sound server, as a desktop has.
export HOME=$work/home PULSE_COOKIE=$work/pulse-cookie
mkdir -p "$HOME"
pulseaudio -n --daemonize=no --exit-idle-time=-1 -L "module-null-sink sink_name=nullsink" \
    -L "module-native-protocol-unix auth-anonymous=1" >"$work/pulseaudio.log" 2>&1 &
remember $!
wait_for 20 "the sound server answering" pactl info
trayer --edge top --align right --widthtype request --height 24 >"$work/trayer.log" 2>&1 &
remember $!
timeout 20 xdotool search --sync --onlyvisible --class trayer >/dev/null || fail "trayer's panel did not appear"

step "a private session bus with a notification service that presses the button"
start_session_bus
start_recorder "5分後にもう一度"
pass "bus $DBUS_SESSION_BUS_ADDRESS"

prog=$work/program
make_program_folder "$prog"
LC_ALL=C sed -i 's/^SplashSV=.*/SplashSV=0\r/' "$prog/tvnk.ini"
first_dir=$(settings_text "$prog/tvnk.ini" | sed -n 's/^MemberDir=\([^,]*\),.*/\1/p')
[[ -n $first_dir ]] || fail "the template names no member folder"
# 30 s of silence (8 kHz, 8-bit mono): still playing when the button is pressed.
{
    printf 'RIFF\xa4\xa9\x03\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x40\x1f\x00\x00\x01\x00\x08\x00'
    printf 'data\x80\xa9\x03\x00'
    head -c 240000 /dev/zero | tr '\0' '\200'
} >"$prog/movie/$first_dir/chime.wav"
alarms=$prog/alarm/$user
snooze=$alarms/snooze.txt
# The next minute at least 20 s away: time for a start and the trip to the tray.
next_minute() {
    local now=$(date +%s)
    local at=$(((now / 60 + 1) * 60))
    ((at - now >= 20)) || at=$((at + 60))
    echo "$at"
}
alarm_s=$(next_minute)
at=$(date -d "@$alarm_s" +%H:%M)
mkdir -p "$alarms"
printf '";"\r\n"%s@n会議の時間です@n%s\\chime.wav"\r\n' "$at" "$first_dir" |
    iconv -f UTF-8 -t CP932 >"$alarms/everyday.txt"

step "the alarm rings in the tray and its notification's button puts it off"
start_in_tray "$prog" 30
pass "in the tray; the alarm is at $at"
wait_for 100 "a notification for the $at alarm" bash -c "[[ -s '$work/notifications' ]]"
line=$(head -n 1 "$work/notifications")
[[ $line == *"|$at  会議の時間です|pemika" ]] || fail "the notification reads \"$line\""
wait_for 10 "snooze.txt" test -f "$snooze"
later=$(date -d "@$((alarm_s + 300))" +%H:%M)
stored=$(iconv -f CP932 -t UTF-8 "$snooze")
expected=$(printf '"%s %s@n会議の時間です@n%s\\chime.wav"\r' "$(date -d "@$alarm_s" +%Y/%m/%d)" "$later" "$first_dir")
grep -qxF "$expected" <<<"$stored" || fail "snooze.txt holds: $stored"
[[ $(tr -cd '\r' <"$snooze" | wc -c) == $(wc -l <"$snooze") ]] || fail "snooze.txt has lines without CR LF"
pass "put off to $later: $(grep -F '@n' <<<"$stored" | tr -d '\r')"
wait_for 10 "the ringing notice withdrawn" grep -qx 1 "$work/notifications.closed"
running "$pid" || fail "pemika ended"
pass "the notice was withdrawn"

step "ended and started again, the put-off alarm rings at its minute"
kill "$pid"
wait_exit "$pid" 10 "pemika ending"
# The one shortening: five minutes become the next minute.
again_s=$(next_minute)
again=$(date -d "@$again_s" +%H:%M)
printf '";"\r\n"%s %s@n会議の時間です@n%s\\chime.wav"\r\n' "$(date -d "@$again_s" +%Y/%m/%d)" "$again" "$first_dir" |
    iconv -f UTF-8 -t CP932 >"$snooze"
start_in_tray "$prog" 30
pass "started again; the put-off alarm is at $again"
wait_for 100 "a notification for the put-off alarm at $again" bash -c "(( \$(wc -l <'$work/notifications') >= 2 ))"
line=$(sed -n 2p "$work/notifications")
[[ $line == *"|$again  会議の時間です|pemika" ]] || fail "the second notification reads \"$line\""
wait_for 10 "snooze.txt gone once it rang" bash -c "[[ ! -e '$snooze' ]]"
"$shot_tool" "$out_dir/snooze_screen.png" >/dev/null 2>&1 || true
sleep 3
(($(wc -l <"$work/notifications") == 2)) || fail "notifications: $(cat "$work/notifications")"
pass "rang again once: $line"
echo "all checks passed"
