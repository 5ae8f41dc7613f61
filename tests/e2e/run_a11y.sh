#!/usr/bin/env bash
# End-to-end run of pemika with the keyboard alone and a screen reader's view of it: the real
# accessibility bus (AT-SPI) on a private session bus. The tree lists every skin button by name,
# the bar says today's message, a screen reader's "press" on CALENDAR expands the window, and the
# keys alone open a day's alarm dialog, add an alarm and save it into the day file. Screenshots of
# the focus marks are kept for people to look at.
#
# usage: run_a11y.sh PEMIKA SCREENSHOT-TOOL OUTPUT-FOLDER
set -euo pipefail

source "$(dirname "$0")/lib.sh"
e2e_args "PEMIKA SCREENSHOT-TOOL OUTPUT-FOLDER" "$@"
launcher=/usr/libexec/at-spi-bus-launcher
require_tools Xvfb xdotool iconv dbus-daemon dbus-send "$launcher" /usr/bin/python3
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "python3-pyatspi is not installed (scripts/setup installs it)"
probe_py=$(dirname "$(realpath "$0")")/a11y_probe.py
e2e_begin pemika-a11y
screen_on_failure a11y
probe() { /usr/bin/python3 "$probe_py" "$@" 2>>"$work/probe.log"; }

start_display
start_session_bus
# The accessibility bus, as a desktop session starts it, switched on as a screen reader does.
"$launcher" --launch-immediately >"$work/a11y-bus.log" 2>&1 &
remember $!
# Asked of the bus itself: a call to org.a11y.Bus before the launcher owns it would start a second
# launcher through D-Bus activation, one this script does not know of.
a11y_bus_up() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
        string:org.a11y.Bus | grep -q 'boolean true'
}
wait_for 20 "the accessibility bus answering" a11y_bus_up
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null
pass "accessibility bus up and enabled"

# The fixture folder: the built program folder, no splash, a sound in the first member's folder,
# and a message for today that the bar shows.
prog=$work/program
make_program_folder "$prog"
LC_ALL=C sed -i 's/^SplashSV=.*/SplashSV=0\r/' "$prog/tvnk.ini"
first_dir=$(iconv -f CP932 -t UTF-8 "$prog/tvnk.ini" | tr -d '\r' | sed -n 's/^MemberDir=\([^,]*\),.*/\1/p')
[[ -n $first_dir && -d $prog/movie/$first_dir ]] || fail "the template names no existing first member folder"
write_silent_wav "$prog/movie/$first_dir/chime.wav"
message="キーボードだけで予定を入れます"
mkdir -p "$prog/alarm/$user"
printf '";ﾌｧｲﾙ形式合わせ"\r\n"%s--%s"\r\n' "$(date +%Y/%m/%d)" "$message" |
    iconv -f UTF-8 -t CP932 >"$prog/alarm/$user/today.txt"

launch_calendar "$prog" 30 "the calendar window appearing"
close_check_box 5

step "(a) the tree names every skin button"
probe buttons 閉じる 配色 カレンダー ビューアー 最小化 前の月 次の月 毎日のアラーム 毎週のアラーム \
    バージョン情報 環境設定 週間壁紙 メッセージボード >"$work/buttons.txt" ||
    fail "the skin buttons are not all there: $(tail -n 1 "$work/probe.log")"
pass "13 push buttons by name: $(cut -d: -f1 "$work/buttons.txt" | sed 's/push button //' | tr '\n' ' ')"
grep -q '^push button カレンダー: カレンダーを表示します$' "$work/buttons.txt" ||
    fail "CALENDAR does not carry its tooltip as its description: $(grep カレンダー "$work/buttons.txt")"
probe label "$message" >/dev/null || fail "the bar does not say today's message: $(tail -n 1 "$work/probe.log")"
pass "the bar is a label named \"$message\""

step "(b) a screen reader's press on カレンダー expands the window"
[[ $(window_size "$W") == 634x52 ]] || fail "the window starts $(window_size "$W"), not collapsed"
probe press カレンダー >/dev/null || fail "pressing カレンダー: $(tail -n 1 "$work/probe.log")"
wait_for 10 "the month opening after the press" size_is "$W" 634x294
month_name="$(date +%Y)年$((10#$(date +%m)))月"
probe table "$month_name" >/dev/null || fail "no table named $month_name: $(tail -n 1 "$work/probe.log")"
pass "expanded to 634x294; the grid is the table \"$month_name\""

step "(c) the keyboard alone adds an alarm to a day"
timeout 10 xdotool windowfocus --sync "$W" || fail "the calendar window could not take the keyboard"
first=$(probe wait-focused "push button" "") || fail "no button took the focus: $(tail -n 1 "$work/probe.log")"
[[ $first == "push button|カレンダー" ]] || fail "the window's first stop is $first, not カレンダー"
save_shot a11y_focus_button.png "$W"
probe tab-to "$(date +%Y)年$((10#$(date +%m)))月$((10#$(date +%d)))日" >/dev/null ||
    fail "Tab did not reach today's cell: $(tail -n 1 "$work/probe.log")"
pass "Tab reaches the grid on today's cell"
# Nine days on: two to the right, one row down; the days near a month's end go on into the next.
target=$(date -d '+9 days' +%Y-%m-%d)
IFS=- read -r ty tm td <<<"$target"
day_name="${ty}年$((10#$tm))月$((10#$td))日"
xdotool key Right Right Down
cell=$(probe wait-focused "table cell" "$day_name ") || fail "the arrows did not reach $day_name: $(tail -n 1 "$work/probe.log")"
pass "the arrows reached ${cell#*|}"
save_shot a11y_focus_cell.png "$W"
xdotool key Return
wait_for 10 "the window \"Input Alarm\" appearing after Enter on the day" shown '^Input Alarm$'
D=$(visible_window "$pid" '^Input Alarm$')
timeout 10 xdotool windowfocus --sync "$D" || true
probe wait-focused "scroll bar" "" >/dev/null || fail "the dialog's first field took no focus: $(tail -n 1 "$work/probe.log")"
save_shot a11y_dialog_opened.png "$D"
probe tab-to ファイル >/dev/null || fail "Tab did not reach the file list: $(tail -n 1 "$work/probe.log")"
probe tab-to 追加 >/dev/null || fail "Tab did not reach ADD: $(tail -n 1 "$work/probe.log")"
xdotool key space
probe tab-to 保存 >/dev/null || fail "Tab did not reach SAVE: $(tail -n 1 "$work/probe.log")"
save_shot a11y_dialog_save_focused.png "$D"
xdotool key Return
stamp=${target//-/}
file=$prog/alarm/$user/sc_$stamp.txt
day_file() { [[ -f $file ]]; }
wait_for 10 "sc_$stamp.txt written by SAVE from the keyboard" day_file
text=$(iconv -f CP932 -t UTF-8 "$file" | tr -d '\r')
[[ $(sed -n 1p <<<"$text") =~ ^\"\;[0-9]+\"$ ]] || fail "sc_$stamp.txt does not start with a face-mark record: $text"
[[ $(sed -n 2p <<<"$text") == "\"00:00@n@n$first_dir\\chime.wav\"" ]] ||
    fail "sc_$stamp.txt has no 00:00 alarm for chime.wav: $text"
pass "SAVE wrote sc_$stamp.txt: $(sed -n 2p <<<"$text")"

# CLOSE from the keyboard; the exit is the calendar's last stop, one Shift+Tab from the first.
probe tab-to 閉じる >/dev/null || fail "Tab did not reach the dialog's CLOSE: $(tail -n 1 "$work/probe.log")"
xdotool key Return
wait_for 10 "the dialog hiding after CLOSE" hidden '^Input Alarm$'
timeout 10 xdotool windowfocus --sync "$W" || fail "the calendar window could not take the keyboard back"
probe tab-to 閉じる >/dev/null || fail "Tab did not reach the calendar's 閉じる: $(tail -n 1 "$work/probe.log")"
xdotool key Return
wait_exit "$pid" 20 pemika
((rc == 0)) || fail "pemika exited with code $rc"
pass "closed with the keyboard: the dialog, then pemika (code 0)"
echo "all checks passed"
