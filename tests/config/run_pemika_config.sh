#!/usr/bin/env bash
# End-to-end run of the real pemika_config under a private X server: the menu, each page, the
# log window, the closing question, a second start and a program folder without its icon.
# Screenshots are kept for people to look at.
#
# usage: run_pemika_config.sh PEMIKA_CONFIG SCREENSHOT-TOOL OUTPUT-FOLDER
set -euo pipefail

if (($# != 3)); then
    echo "usage: $0 PEMIKA_CONFIG SCREENSHOT-TOOL OUTPUT-FOLDER" >&2
    exit 2
fi
config_exe=$(realpath "$1")
shot_tool=$(realpath "$2")
out_dir=$3
template_folder=$(dirname "$config_exe")

source "$(dirname "$0")/../e2e/lib.sh"
require_tools Xvfb xdotool iconv
[[ -f $template_folder/tvnk.ini ]] || {
    echo "FAIL: $template_folder/tvnk.ini is missing: build the program_folder target" >&2
    exit 1
}
e2e_begin pemika-config-e2e
shot_settle=0.4 # the first paint settles

shown() { [[ -n $(visible_window "$pid" "$1") ]]; }
gone() { [[ -z $(visible_window "$pid" "$1") ]]; }
# answer_box KEY: waits for the message box "Pemika_config" and answers it with a key.
answer_box() {
    wait_for 10 "a message box \"Pemika_config\"" shown '^Pemika_config$'
    local box
    box=$(visible_window "$pid" '^Pemika_config$')
    [[ -n ${2:-} ]] && save_shot "$2" "$box"
    timeout 10 xdotool windowfocus --sync "$box" || fail "the message box did not take the keyboard focus"
    xdotool key "$1"
    wait_for 10 "the message box closing" gone '^Pemika_config$'
}
# open_page BUTTON-Y TITLE SIZE SHOT: clicks a menu button and checks the page that opens.
open_page() {
    xdotool mousemove --window "$M" 168 "$1" click 1
    wait_for 10 "the page \"$2\" opening" shown "^$2\$"
    P=$(visible_window "$pid" "^$2\$")
    [[ $(window_size "$P") == "$3" ]] || fail "page \"$2\" is $(window_size "$P"), expected $3"
    pass "page \"$2\" opens at $3"
    save_shot "$4" "$P"
}
started_at=$SECONDS
step "private X server"
start_display
pass "Xvfb on $DISPLAY"

step "start, the menu and its pages"
prog=$work/program
make_program_folder "$prog"
"$prog/pemika_config" >"$work/config.log" 2>&1 &
pid=$!
remember "$pid"
wait_for 30 "the menu \"CONFIG\" appearing" shown '^CONFIG$'
M=$(visible_window "$pid" '^CONFIG$')
[[ $(window_size "$M") == 335x177 ]] || fail "the menu is $(window_size "$M"), expected 335x177"
pass "menu \"CONFIG\" is shown at 335x177"
[[ -f $prog/${user}_tvnk.ini && -d $prog/alarm/$user ]] || fail "the user's settings file and alarm folder were not made"
pass "the first start made ${user}_tvnk.ini and alarm/$user/"
save_shot config_menu.png "$M"

step "a second start while the first runs"
rc=0
timeout 10 "$prog/pemika_config" >"$work/second.log" 2>&1 || rc=$?
((rc == 0)) || fail "the second pemika_config exited with code $rc, expected 0"
n=$(xdotool search --onlyvisible --name '^CONFIG$' | wc -l)
((n == 1)) || fail "$n menus are shown after the second start, expected 1"
pass "the second start ended at once; one menu"

step "basic settings page"
open_page 44 "基本設定" 634x384 config_basic.png
# A new title typed and confirmed reaches the user's settings file.
xdotool mousemove --window "$P" 100 28 click 1
xdotool key ctrl+a type "E2E title"
xdotool mousemove --window "$P" 576 314 click 1 # "確定"
wait_for 5 "Title=E2E title in the settings file" bash -c "iconv -f CP932 -t UTF-8 '$prog/${user}_tvnk.ini' | grep -q '^Title=E2E title'"
pass "\"確定\" wrote the title"
xdotool key Escape
answer_box Return config_exit_question.png
wait_for 5 "the basic settings page closing" gone '^基本設定$'
pass "Esc asked and closed the page"

step "calendar screen settings page"
open_page 72 "カレンダー画面設定" 634x295 config_screen.png
# Slot 4 (January) shows its picture and the two-line description.
xdotool mousemove --window "$P" 240 29 click 1
sleep 0.2
xdotool mousemove --window "$P" 240 29 click 1
xdotool mousemove --window "$P" 240 29 click 1
xdotool mousemove --window "$P" 240 29 click 1
save_shot config_screen_month.png "$P"
# Colour item 4 shows the four sample day cells on the line colour.
for _ in 1 2 3 4; do
    xdotool mousemove --window "$P" 240 191 click 1
done
save_shot config_screen_cells.png "$P"
xdotool mousemove --window "$P" 576 270 click 1 # "終了"
answer_box Return
wait_for 5 "the calendar screen page closing" gone '^カレンダー画面設定$'

step "utility page and the log"
open_page 128 "その他の設定" 634x504 config_utility.png
U=$P
xdotool mousemove --window "$U" 100 310 click 1 # "ディレクトリを作成"
answer_box Return
wait_for 10 "the log window" shown '^LOG$'
L=$(visible_window "$pid" '^LOG$')
[[ $(window_size "$L") == 594x239 ]] || fail "the log window is $(window_size "$L"), expected 594x239"
save_shot config_log.png "$L"
xdotool mousemove --window "$L" 297 221 click 1 # "OK"
wait_for 5 "the log window closing" gone '^LOG$'
pass "the log window closes with OK"

step "calendar sync window and its account editor"
xdotool mousemove --window "$U" 108 488 click 1 # "カレンダーの同期"
wait_for 10 "the sync window" shown '^カレンダーの同期$'
S=$(visible_window "$pid" '^カレンダーの同期$')
[[ $(window_size "$S") == 560x300 ]] || fail "the sync window is $(window_size "$S"), expected 560x300"
save_shot config_sync.png "$S"
xdotool mousemove --window "$S" 492 30 click 1 # "追加"
wait_for 10 "the account editor" shown '^カレンダーのアカウント$'
E=$(visible_window "$pid" '^カレンダーのアカウント$')
save_shot config_sync_account.png "$E"
timeout 10 xdotool windowfocus --sync "$E" || fail "the account editor did not take the keyboard focus"
xdotool key Escape
wait_for 5 "the account editor closing" gone '^カレンダーのアカウント$'
xdotool mousemove --window "$S" 492 270 click 1 # "閉じる"
wait_for 5 "the sync window closing" gone '^カレンダーの同期$'
pass "the sync window opens its account editor and closes"

step "closing question, Cancel then OK"
# The utility page stands over the menu; a person would bring the menu forward first.
xdotool windowraise "$M"
xdotool mousemove --window "$M" 168 156 click 1 # "終了"
answer_box Escape config_menu_question.png
running "$pid" || fail "pemika_config ended after Cancel"
shown '^CONFIG$' || fail "the menu is gone after Cancel"
pass "Cancel keeps the program"
xdotool mousemove --window "$M" 168 156 click 1
answer_box Return
wait_exit "$pid" 20 pemika_config
((rc == 0)) || fail "pemika_config exited with code $rc after OK, expected 0"
pass "OK ends pemika_config with code 0, the utility page and the log with it"

step "zt.ico missing"
broken=$work/no_icon
cp -a "$template_folder" "$broken"
rm -f "$broken/zt.ico"
"$broken/pemika_config" >"$work/no_icon.log" 2>&1 &
pid=$!
remember "$pid"
answer_box Return config_missing_icon.png
wait_exit "$pid" 20 pemika_config
((rc != 0)) || fail "pemika_config exited with code 0 after the preparation failure"
grep -Eq 'ERROR: AddressSanitizer|runtime error:' "$work/no_icon.log" && fail "a sanitizer report"
pass "the preparation failure is shown and the program ends with code $rc"

echo "all checks passed in $((SECONDS - started_at)) s"
