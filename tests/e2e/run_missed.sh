#!/usr/bin/env bash
# End-to-end run of the alarms that came due while Pemika was off: the real pemika starts once
# (a first start says nothing) and ends; the minute it remembered is then set back past two
# every-day alarms, and the next start says the two once, in the message bar (and the run's
# output) and in one notification to a recording notification service, without playing them.
#
# usage: run_missed.sh PEMIKA RECORDER SCREENSHOT-TOOL OUTPUT-FOLDER
set -euo pipefail

source "$(dirname "$0")/lib.sh"
e2e_args "PEMIKA RECORDER SCREENSHOT-TOOL OUTPUT-FOLDER" "$@"
require_tools Xvfb trayer xdotool iconv dbus-daemon
e2e_begin pemika-missed
trap 'fail "line $LINENO: \"$BASH_COMMAND\" failed"' ERR

start_display
trayer --edge top --align right --widthtype request --height 24 >"$work/trayer.log" 2>&1 &
remember $!
timeout 20 xdotool search --sync --onlyvisible --class trayer >/dev/null || fail "trayer's panel did not appear"

start_session_bus
start_recorder

prog=$work/program
make_program_folder "$prog"
LC_ALL=C sed -i 's/^SplashSV=.*/SplashSV=0\r/' "$prog/tvnk.ini"
first_dir=$(settings_text "$prog/tvnk.ini" | sed -n 's/^MemberDir=\([^,]*\),.*/\1/p')
first_name=$(settings_text "$prog/tvnk.ini" | sed -n 's/^Member=\([^,]*\),.*/\1/p')
[[ -n $first_dir && -n $first_name ]] || fail "the template names no member and folder"
write_silent_wav "$prog/movie/$first_dir/chime.wav"
# Two alarms 20 and 10 minutes back, and the minute Pemika is made to remember 30 minutes back.
first=$(date -d "-20 minutes" +%H:%M)
second=$(date -d "-10 minutes" +%H:%M)
remembered=$(date -d "-30 minutes" "+%Y/%m/%d %H:%M")
mkdir -p "$prog/alarm/$user"
{
    printf '";"\r\n'
    # The file is in time order, which a start shortly after midnight turns around.
    for record in "$first@n朝の会@n$first_dir\\chime.wav" "$second@n昼の会@n$first_dir\\chime.wav"; do
        printf '"%s"\r\n' "$record"
    done | sort
} | iconv -f UTF-8 -t CP932 >"$prog/alarm/$user/everyday.txt"

minute_file=$prog/alarm/$user/lastminute.txt

step "a first start says nothing and remembers its minute at the exit"
launch_calendar "$prog" 30 "the calendar window appearing"
close_check_box 80
sleep 1
[[ ! -s $work/notifications ]] || fail "a first start notified: $(cat "$work/notifications")"
xdotool mousemove --window "$W" 15 15 click 1
wait_exit $pid 20 pemika
((rc == 0)) || fail "pemika exited with code $rc, expected 0"
[[ -f $minute_file ]] || fail "no $minute_file after the exit"
stored=$(iconv -f CP932 -t UTF-8 "$minute_file" | od -c | head -n 3)
LC_ALL=C grep -qE $'^"[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}"\r$' "$minute_file" ||
    fail "the remembered minute is not one quoted line ending in CR LF: $stored"
[[ $(wc -l <"$minute_file") == 1 ]] || fail "the remembered minute is not one line: $stored"
stored=$(tr -d '\r' <"$minute_file")
pass "remembered $stored"
[[ ! -s $work/notifications ]] || fail "the first run notified: $(cat "$work/notifications")"

step "set back to $remembered: the next start says the $first and $second alarms"
printf '"%s"\r\n' "$remembered" | iconv -f UTF-8 -t CP932 >"$minute_file"
launch_calendar "$prog" 30 "the calendar window appearing again"
close_check_box 80
notified() { [[ -s $work/notifications ]]; }
wait_for 20 "a notification of the missed alarms" notified
sleep 2
said=$(cat "$work/notifications")
records=$(grep -c '^Pemika|' "$work/notifications" || true)
((records == 1)) || fail "the service received $records notifications: $said"
expected="$first  $first_name  朝の会"$'\n'"$second  $first_name  昼の会"
if [[ $first > $second ]]; then
    expected="$(date -d "-20 minutes" +%m/%d) $first  $first_name  朝の会"$'\n'"$second  $first_name  昼の会"
fi
[[ $said == *"|$expected|pemika" ]] || fail "the notification reads \"$said\", expected the body \"$expected\""
pass "one notification naming both"
grep -q "起動していない間のアラーム: 2 件" "$work/pemika.log" || fail "the run's output does not say the two: $(cat "$work/pemika.log")"
pass "the bar's line in the output"
sleep 1.5 # the line slides in from the right; the check of the alarm path says its own soon after
save_shot missed_bar.png "$W"
xdotool mousemove --window "$W" 15 15 click 1
wait_exit $pid 20 pemika
((rc == 0)) || fail "pemika exited with code $rc, expected 0"

step "said once: a third start says nothing"
: >"$work/notifications"
launch_calendar "$prog" 30 "the calendar window appearing a third time"
close_check_box 80
sleep 2
[[ ! -s $work/notifications ]] || fail "the third start notified: $(cat "$work/notifications")"
pass "nothing said again"
xdotool mousemove --window "$W" 15 15 click 1
wait_exit $pid 20 pemika
echo "all checks passed"
