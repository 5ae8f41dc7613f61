#!/usr/bin/env bash
# End-to-end run of the weekday wallpaper: the real pemika starts on a program folder whose
# "weekwallpaper.txt" names today's bitmap, in a bare X session with a root-window wallpaper
# program installed by the setup. The root window must then show that bitmap. Then skin button 11
# opens the scheduler, whose picture is kept, and its close writes the same seven records back.
#
# usage: run_wallpaper.sh PEMIKA SCREENSHOT-TOOL PROBE OUTPUT-FOLDER
#   PEMIKA          the built executable; its folder is the complete default program folder
#   SCREENSHOT-TOOL saves a PNG of the screen or of a window: TOOL FILE.png [WINDOW-ID]
#   PROBE           draws the test bitmap and reads pixels: see wallpaper_probe.cpp
#   OUTPUT-FOLDER   where the screenshots go (created if missing)
set -euo pipefail

source "$(dirname "$0")/lib.sh"
e2e_args "PEMIKA SCREENSHOT-TOOL PROBE OUTPUT-FOLDER" "$@"
require_tools Xvfb xdotool iconv
command -v feh >/dev/null || command -v hsetroot >/dev/null || command -v xwallpaper >/dev/null || {
    echo "FAIL: none of feh, hsetroot, xwallpaper is installed (scripts/setup installs hsetroot)" >&2
    exit 1
}
e2e_begin pemika-wallpaper

# One visible window of the process whose name is exactly $2; empty if none.
window_named() {
    local w
    for w in $(xdotool search --all --onlyvisible --pid "$1" 2>/dev/null); do
        [[ $(xdotool getwindowname "$w" 2>/dev/null) == "$2" ]] && {
            echo "$w"
            return 0
        }
    done
    return 1
}
# Pixel colours as "R G B"; near when each part differs by at most 8.
near() {
    local -a a b
    read -r -a a <<<"$1"
    read -r -a b <<<"$2"
    local i d
    for i in 0 1 2; do
        d=$((a[i] - b[i]))
        ((d >= -8 && d <= 8)) || return 1
    done
}

# --- the display: a bare X session, nothing that could reach a real desktop --------------------
step "private X server, bare session"
# No desktop name either.
unset XDG_CURRENT_DESKTOP XDG_SESSION_TYPE
start_display
pass "Xvfb on $DISPLAY"

# --- a program folder whose weekday file names today's bitmap ---------------------------------
step "today's bitmap in weekwallpaper.txt"
prog=$work/program
make_program_folder "$prog"
LC_ALL=C sed -i -e 's/^SplashSV=.*/SplashSV=0\r/' "$prog/tvnk.ini"
title=$(settings_value "$prog/tvnk.ini" Title)
[[ -n $title ]] || fail "the template has no Title"

# A space and an apostrophe: the path must reach the program as one argument, unchanged.
mkdir -p "$work/my walls"
picture="$work/my walls/today's picture.bmp"
"$probe" draw "$picture" 64 48 || fail "the probe could not draw $picture"
today=$(date +%w) # 0 Sunday ... 6 Saturday
labels=(SUN MON TUE WED THU FRI SAT)
records=()
for k in 0 1 2 3 4 5 6; do
    if ((k == today)); then
        records+=("${labels[k]}:$picture")
    else
        records+=("${labels[k]}:")
    fi
done
printf '"%s"\r\n' "${records[@]}" | iconv -f UTF-8 -t CP932 >"$prog/weekwallpaper.txt"
cp "$prog/weekwallpaper.txt" "$work/weekwallpaper.before"
pass "${labels[today]} names $picture"

# --- start-up sets the root window's picture --------------------------------------------------
step "pemika starts and sets the wallpaper"
"$prog/pemika" >"$work/pemika.log" 2>&1 &
pid=$!
remember $pid
wait_for 30 "the calendar window \"$title\" appearing" window_named "$pid" "$title"
W=$(window_named "$pid" "$title")
pass "calendar window shown (id $W)"

root_shot=$out_dir/wallpaper_root.png
# The wallpaper program runs beside the start-up, not before it: its picture comes a moment later.
# Low on the screen, left and right of the middle: no window stands there.
root_shows_bitmap() {
    local at x y bx by expected seen screen_w screen_h
    "$shot_tool" "$root_shot" >>"$work/screenshot.log" 2>&1 || return 1
    read -r screen_w screen_h < <("$probe" size "$root_shot")
    report=()
    for at in "320 700" "960 700"; do
        read -r x y <<<"$at"
        bx=$((x * 64 / screen_w))
        by=$((y * 48 / screen_h))
        expected=$("$probe" pixel "$picture" "$bx" "$by")
        seen=$("$probe" pixel "$root_shot" "$x" "$y")
        report+=("root window at $x,$y is $seen; the bitmap at $bx,$by is $expected")
        near "$seen" "$expected" || return 1
    done
}
deadline=$((SECONDS + 10))
until root_shows_bitmap; do
    ((SECONDS < deadline)) || fail "the root window does not show the bitmap: ${report[*]}"
    sleep 0.2
done
for line in "${report[@]}"; do
    pass "$line"
done
pass "screenshot $root_shot"

# --- skin button 11 opens the scheduler -------------------------------------------------------
step "the weekly wallpaper scheduler"
xdotool mousemove --window "$W" 212 40 click 1
scheduler_title='壁紙週間スケジューラ'
wait_for 15 "the window \"$scheduler_title\" appearing after a click on button 11" window_named "$pid" "$scheduler_title"
S=$(window_named "$pid" "$scheduler_title")
pass "\"$scheduler_title\" is shown (id $S)"
sleep 0.5 # the first paint
"$shot_tool" "$out_dir/wallpaper_scheduler.png" "$S" >>"$work/screenshot.log" 2>&1 ||
    fail "the screenshot tool could not save the scheduler window"
pass "screenshot $out_dir/wallpaper_scheduler.png"

# The close button (440, 248): the file is written again with the same seven records.
rm -f "$prog/weekwallpaper.txt"
xdotool mousemove --window "$S" 472 256 click 1
scheduler_gone() { ! xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null | grep -qx "$S"; }
wait_for 10 "the scheduler closing after a click on its close button" scheduler_gone
wait_for 5 "weekwallpaper.txt being written" test -f "$prog/weekwallpaper.txt"
cmp -s "$prog/weekwallpaper.txt" "$work/weekwallpaper.before" ||
    fail "the close wrote other records: $(iconv -f CP932 -t UTF-8 "$prog/weekwallpaper.txt" | tr '\r\n' '  ')"
pass "the close wrote the same seven records"
running "$pid" || fail "pemika ended with the scheduler"

# --- exit ---------------------------------------------------------------------------------------
xdotool mousemove --window "$W" 15 15 click 1
wait_exit "$pid" 20 "pemika after button 0"
((rc == 0)) || fail "pemika exited with code $rc"
pass "pemika ended with code 0"
grep -q 'no wallpaper could be set' "$work/pemika.log" && fail "pemika said it could not set the wallpaper"
pass "pemika reported no wallpaper failure"
echo "all wallpaper checks passed"
