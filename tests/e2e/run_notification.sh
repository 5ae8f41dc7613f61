#!/usr/bin/env bash
# End-to-end run of a desktop notification: the real pemika, on a private X server with a tray
# host and a private session bus where a recording notification service runs, is put into the
# tray; its every-day alarm rings at the next minute and the service receives one notification
# with the alarm's time and message from the desktop entry "pemika".
#
# usage: run_notification.sh PEMIKA RECORDER SCREENSHOT-TOOL OUTPUT-FOLDER
set -euo pipefail

source "$(dirname "$0")/lib.sh"
e2e_args "PEMIKA RECORDER SCREENSHOT-TOOL OUTPUT-FOLDER" "$@"
require_tools Xvfb trayer xdotool iconv dbus-daemon
e2e_begin pemika-notification
trap 'fail "line $LINENO: \"$BASH_COMMAND\" failed"' ERR

start_display
trayer --edge top --align right --widthtype request --height 24 >"$work/trayer.log" 2>&1 &
remember $!
timeout 20 xdotool search --sync --onlyvisible --class trayer >/dev/null || fail "trayer's panel did not appear"

step "a private session bus with a recording notification service"
start_session_bus
start_recorder
pass "bus $DBUS_SESSION_BUS_ADDRESS"

step "pemika in the tray when its alarm rings"
prog=$work/program
make_program_folder "$prog"
LC_ALL=C sed -i 's/^SplashSV=.*/SplashSV=0\r/' "$prog/tvnk.ini"
first_dir=$(settings_text "$prog/tvnk.ini" | sed -n 's/^MemberDir=\([^,]*\),.*/\1/p')
[[ -n $first_dir ]] || fail "the template names no member folder"
write_silent_wav "$prog/movie/$first_dir/chime.wav"
# The next minute that leaves 15 s for the start and the trip to the tray.
at=$(date -d "+75 seconds" +%H:%M)
mkdir -p "$prog/alarm/$user"
printf '";"\r\n"%s@n会議の時間です@n%s\\chime.wav"\r\n' "$at" "$first_dir" |
    iconv -f UTF-8 -t CP932 >"$prog/alarm/$user/everyday.txt"
# No sound server here: the start's check of the alarm path says so in a box of its own.
start_in_tray "$prog" 80
pass "in the tray; the alarm is at $at"

notified() { [[ -s $work/notifications ]]; }
wait_for 100 "a notification for the $at alarm" notified
sleep 2
lines=$(wc -l <"$work/notifications")
((lines == 1)) || fail "the service received $lines notifications: $(cat "$work/notifications")"
line=$(cat "$work/notifications")
[[ $line == *"|$at  会議の時間です|pemika" ]] || fail "the notification reads \"$line\""
pass "one notification: $line"
"$shot_tool" "$out_dir/notification_screen.png" >/dev/null 2>&1 || true
echo "all checks passed"
