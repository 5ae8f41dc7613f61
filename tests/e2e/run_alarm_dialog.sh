#!/usr/bin/env bash
# End-to-end run of the alarm dialogs in the real pemika under a private X server: a day cell is
# double-clicked, an alarm is added and saved, the advanced day dialog is opened from "T".
# Screenshots of both dialogs are kept for people to look at.
#
# usage: run_alarm_dialog.sh PEMIKA SCREENSHOT-TOOL OUTPUT-FOLDER
set -euo pipefail

source "$(dirname "$0")/lib.sh"
e2e_args "PEMIKA SCREENSHOT-TOOL OUTPUT-FOLDER" "$@"
require_tools Xvfb xdotool iconv
e2e_begin pemika-dialog
screen_on_failure alarm_dialog

start_display

# The fixture folder: the built program folder, no splash, a sound in the first member's folder.
prog=$work/program
make_program_folder "$prog"
LC_ALL=C sed -i 's/^SplashSV=.*/SplashSV=0\r/' "$prog/tvnk.ini"
first_dir=$(iconv -f CP932 -t UTF-8 "$prog/tvnk.ini" | tr -d '\r' | sed -n 's/^MemberDir=\([^,]*\),.*/\1/p')
[[ -n $first_dir && -d $prog/movie/$first_dir ]] || fail "the template names no existing first member folder"
write_silent_wav "$prog/movie/$first_dir/chime.wav"

# Cell 16 (third row, third column) always holds a day of the shown month: the day's TODAY MESSAGE
# and extended message are there before the start, so the dialogs show Japanese text.
first_weekday=$(date -d "$(date +%Y-%m-01)" +%w)
cell_date=$(date -d "$(date +%Y-%m-01) + $((16 - first_weekday)) days" +%Y/%m/%d)
stamp=${cell_date//\//}
mkdir -p "$prog/alarm/$user"
printf '";ﾌｧｲﾙ形式合わせ"\r\n"%s--今日は会議の日です"\r\n' "$cell_date" |
    iconv -f UTF-8 -t CP932 >"$prog/alarm/$user/today.txt"
printf '"午前は資料づくり\r\n午後は会議室で打ち合わせ"\r\n"%s\\chime.wav"\r\n"おはようございます"\r\n' "$first_dir" |
    iconv -f UTF-8 -t CP932 >"$prog/alarm/$user/AdMessage_$stamp.txt"

launch_calendar "$prog" 30 "the calendar window appearing"
click_at "$W" 60 40 # CALENDAR
wait_for 5 "the month opening" size_is "$W" 634x294
pass "calendar expanded"

click_at "$W" $((252 + 2 * 52 + 24)) $((72 + 2 * 32 + 10)) 2
wait_for 10 "the window \"Input Alarm\" appearing after a double-click on a day" shown '^Input Alarm$'
D=$(visible_window "$pid" '^Input Alarm$')
pass "\"Input Alarm\" is shown (id $D)"
[[ $(window_size "$D") == 640x404 ]] || fail "the dialog is $(window_size "$D"), expected 640x404"
sleep 0.5
save_shot alarm_input.png "$D"

# ADD with the first file of the first member, then SAVE: the day file appears.
click_at "$D" $((336 + 32)) $((354 + 8))
click_at "$D" $((336 + 32)) $((380 + 8))
day_file() { [[ -f $prog/alarm/$user/sc_$stamp.txt ]]; }
wait_for 5 "a day file written by SAVE" day_file
file=$prog/alarm/$user/sc_$stamp.txt
text=$(iconv -f CP932 -t UTF-8 "$file" | tr -d '\r')
[[ $(sed -n 1p <<<"$text") =~ ^\"\;[0-9]+\"$ ]] || fail "$(basename "$file") does not start with a face-mark record: $text"
[[ $(sed -n 2p <<<"$text") =~ ^\"[0-2][0-9]:[0-5][0-9]@n@n$first_dir\\chime.wav\"$ ]] ||
    fail "$(basename "$file") has no alarm record for chime.wav: $text"
LC_ALL=C grep -q $'[^\r]$' "$file" && fail "$(basename "$file") has a line not ending in CR LF"
[[ $(basename "$file") == "sc_$stamp.txt" ]] || fail "SAVE wrote $(basename "$file"), expected sc_$stamp.txt"
pass "SAVE wrote $(basename "$file"): face-mark record, then the alarm"
iconv -f CP932 -t UTF-8 "$prog/alarm/$user/today.txt" | grep -q "^\"$cell_date--今日は会議の日です\"" ||
    fail "the day's TODAY MESSAGE did not survive the save"
sleep 0.3
save_shot alarm_input_saved.png "$D"

# "T" opens the advanced day dialog.
click_at "$D" $((606 + 13)) $((2 + 11)) 2
wait_for 10 "the window \"Advanced Alarm\" appearing after a double-click on T" shown '^Advanced Alarm$'
A=$(visible_window "$pid" '^Advanced Alarm$')
[[ $(window_size "$A") == 460x356 ]] || fail "the advanced dialog is $(window_size "$A"), expected 460x356"
sleep 0.5
save_shot advanced_day.png "$A"
click_at "$A" $((387 + 32)) $((332 + 8)) # close: unloaded without a question
wait_for 5 "the advanced dialog closing" hidden '^Advanced Alarm$'
click_at "$D" $((567 + 32)) $((380 + 8)) # close: the list was saved, nothing to ask
wait_for 5 "the alarm dialog hiding" hidden '^Input Alarm$'
pass "both dialogs closed"

# The buttons under the month open the same dialog for every day and for a weekday.
for button in "472 EVERYDAY" "540 WEEK"; do
    read -r x mode <<<"$button"
    click_at "$W" $((x + 32)) $((272 + 8))
    wait_for 10 "the window \"Input Alarm($mode)\" appearing" shown "^Input Alarm\($mode\)\$"
    D=$(visible_window "$pid" "^Input Alarm\($mode\)\$")
    sleep 0.3
    save_shot "alarm_input_${mode,,}.png" "$D"
    # On a loaded machine a click can reach a dialog that is mapped but not yet taking input:
    # a second one then closes it, while a dialog that refuses to close still fails.
    click_at "$D" $((567 + 32)) $((380 + 8))
    for ((i = 0; i < 50; ++i)); do
        hidden "^Input Alarm\($mode\)\$" && break
        sleep 0.1
    done
    if ! hidden "^Input Alarm\($mode\)\$"; then
        # Found again: the window the first click was aimed at may not be the one shown now.
        echo "note: the first CLOSE missed window $D ($(window_position "$D" 2>&1), pointer" \
            "$(xdotool getmouselocation 2>&1)); clicking again" >&2
        D=$(visible_window "$pid" "^Input Alarm\($mode\)\$")
        [[ -z $D ]] || click_at "$D" $((567 + 32)) $((380 + 8))
    fi
    wait_for 5 "the $mode dialog hiding" hidden "^Input Alarm\($mode\)\$"
    pass "\"Input Alarm($mode)\" opens from its button and closes"
done

click_at "$W" 15 15 # exit
for ((i = 0; i < 200; ++i)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
rc=0
wait "$pid" || rc=$?
((rc == 0)) || fail "pemika exited with code $rc"
alarm_x=$(settings_value "$prog/${user}_tvnk.ini" AlarmWindowX)
[[ -n $alarm_x ]] || fail "the exit did not save AlarmWindowX"
pass "pemika exited with code 0 and saved the dialog's place (AlarmWindowX=$alarm_x)"
echo "all checks passed"
