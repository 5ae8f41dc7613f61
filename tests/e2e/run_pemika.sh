#!/usr/bin/env bash
# End-to-end run of the real pemika executable under a private X server with a tray host, driven
# the way a person would: clicks on the skin buttons, a second start, the exit, and a program
# folder without its icon. Screenshots are kept for people to look at.
#
# usage: run_pemika.sh PEMIKA SCREENSHOT-TOOL OUTPUT-FOLDER
#   PEMIKA         the built executable; its folder is the complete default program folder
#   SCREENSHOT-TOOL saves a PNG of a window: TOOL FILE.png WINDOW-ID
#   OUTPUT-FOLDER  where the screenshots go (created if missing)
set -euo pipefail

source "$(dirname "$0")/lib.sh"
e2e_args "PEMIKA SCREENSHOT-TOOL OUTPUT-FOLDER" "$@"
require_tools Xvfb trayer xdotool xwininfo xprop iconv
[[ -f $template_folder/tvnk.ini ]] || {
    echo "FAIL: $template_folder/tvnk.ini is missing: build the program_folder target" >&2
    exit 1
}
e2e_begin pemika-e2e

now_ms() { echo $(($(date +%s%N) / 1000000)); }
calendar_shown() { [[ -n $(visible_window "$pid" "$title_pattern") ]]; }
position_is() { [[ $(window_position "$1") == "$2" ]]; }
# wait_place WINDOW "LEFT TOP" WHAT: waits up to 5 s for the window to stand there.
wait_place() {
    local deadline=$((SECONDS + 5))
    until position_is "$1" "$2"; do
        ((SECONDS < deadline)) || fail "$3 did not happen: the window is at $(window_position "$1")"
        sleep 0.1
    done
}
window_types() { xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null || true; }

# True when a window of class pemika sits anywhere inside trayer's panel window.
tray_holds_pemika() {
    xwininfo -root -tree | awk '
        / 0x[0-9a-f]+ / {
            match($0, /^ */); depth = RLENGTH
            if (in_panel && depth <= panel_depth) in_panel = 0
            if (in_panel && /\("pemika" "Pemika"\)/) found = 1
            if (/\("panel" "trayer"\)/) { in_panel = 1; panel_depth = depth }
        }
        END { exit !found }'
}

started_at=$SECONDS

# --- the display and the tray -------------------------------------------------------------
step "private X server and tray host"
start_display
pass "Xvfb on $DISPLAY"

trayer --edge top --align right --widthtype request --height 24 >"$work/trayer.log" 2>&1 &
remember $!
# The panel is mapped after trayer has claimed the tray selection.
timeout 20 xdotool search --sync --onlyvisible --class trayer >/dev/null ||
    fail "trayer's panel did not appear within 20 s"
pass "trayer is up"

# --- first start, the skin buttons, a second start and the exit --------------------------
step "first start with the splash off"
prog=$work/program
make_program_folder "$prog"
template=$prog/tvnk.ini
user_file=$prog/${user}_tvnk.ini

# The fixture: no splash; a saved place of top 150, left 300; and none of the other keys the exit
# writes, so that what the exit adds shows: the keys it changed since the start, and no other.
LC_ALL=C sed -i \
    -e 's/^SplashSV=.*/SplashSV=0\r/' \
    -e 's/^MainWindowX=.*/MainWindowX=2250\r/' \
    -e 's/^MainWindowY=.*/MainWindowY=4500\r/' \
    -e '/^\(ViewWindowX\|ViewWindowY\|AlarmWindowX\|AlarmWindowY\|MrqColor\|Only\)=/d' \
    "$template"
for key in SplashSV=0 MainWindowX=2250 MainWindowY=4500; do
    settings_text "$template" | grep -qx "$key" || fail "the template tvnk.ini has no $key line to adapt"
done
cp "$template" "$work/template.ini"
title=$(settings_value "$template" Title)
[[ -n $title ]] || fail "the template has no Title"
# shellcheck disable=SC2016 # the $ is a character of the sed expression
title_pattern=$(exact_pattern "$title")

"$prog/pemika" >"$work/pemika_first.log" 2>&1 &
pid=$!
remember $pid
wait_for 30 "the calendar window \"$title\" appearing" calendar_shown
W=$(visible_window $pid "$title_pattern")
pass "window \"$title\" is shown (id $W)"

[[ $(window_size "$W") == 634x52 ]] || fail "collapsed window is $(window_size "$W"), expected 634x52"
pass "collapsed client area 634x52"
# pemika moves its window to the saved place just after showing it.
wait_place "$W" "300 150" "MainWindowX=2250, MainWindowY=4500 placing the window at left 300, top 150"
pass "placed at left 300, top 150 (MainWindowY/15, MainWindowX/15)"

[[ -f $user_file ]] || fail "first start did not create ${user}_tvnk.ini"
cmp -s "$template" "$user_file" || fail "${user}_tvnk.ini is not a byte copy of tvnk.ini"
[[ -d $prog/alarm/$user ]] || fail "first start did not create alarm/$user/"
pass "first start copied tvnk.ini to ${user}_tvnk.ini and created alarm/$user/"

lock=$XDG_RUNTIME_DIR/pemika-$user.lock
[[ -f $lock ]] || fail "no single-instance lock $lock while pemika runs"
pass "single-instance lock in the runtime folder"

wait_for 15 "pemika's icon docking in trayer's panel" tray_holds_pemika
pass "tray icon docked in trayer"

sleep 0.5 # let the first paint settle before the picture
save_shot pemika_collapsed.png "$W"

xdotool mousemove --window "$W" 60 40 click 1
wait_for 5 "the window growing to 634x294 after a click on button 2" size_is "$W" 634x294
pass "button 2 expands the window to 634x294"
sleep 0.5
save_shot pemika_expanded.png "$W"

step "second start while the first runs"
t0=$(now_ms)
rc=0
timeout 10 "$prog/pemika" >"$work/pemika_second.log" 2>&1 || rc=$?
elapsed=$(($(now_ms) - t0))
((rc != 124)) || fail "the second pemika was still running after 10 s"
((rc == 0)) || fail "the second pemika exited with code $rc, expected 0"
((elapsed < 5000)) || fail "the second pemika took $elapsed ms to exit, expected well under 5 s"
pass "second start exited with code 0 after $elapsed ms"
running $pid || fail "the first pemika ended when the second started"
[[ -f $lock ]] || fail "the second start removed the first one's lock"
n=$(xdotool search --onlyvisible --name "$title_pattern" | wc -l)
((n == 1)) || fail "$n calendar windows are shown after the second start, expected 1"
pass "the first instance, its lock and its one window are untouched"

step "exit with button 0"
# Button 1 steps the message colours; the exit must save the scheme in use.
xdotool mousemove --window "$W" 619 15 click 1
# Moving the window stands for the user dragging it: the exit must save the new place.
xdotool windowmove "$W" 200 120
wait_for 5 "the window reaching left 200, top 120" position_is "$W" "200 120"
sleep 0.3 # the move reaches pemika as an X event after the server has done it
read -r left top < <(window_position "$W")
xdotool mousemove --window "$W" 15 15 click 1
wait_exit $pid 20 pemika
((rc == 0)) || fail "pemika exited with code $rc after button 0, expected 0"
pass "button 0 ends pemika with code 0"

# Button 1 changed MrqColor; the viewer and the alarm dialog never moved, Only never changed.
expected_order=(MrqColor)
untouched=(ViewWindowX ViewWindowY AlarmWindowX AlarmWindowY Only)
[[ $(settings_value "$user_file" MainWindowX) == $((top * 15)) ]] ||
    fail "MainWindowX=$(settings_value "$user_file" MainWindowX), expected top $top x 15 = $((top * 15))"
[[ $(settings_value "$user_file" MainWindowY) == $((left * 15)) ]] ||
    fail "MainWindowY=$(settings_value "$user_file" MainWindowY), expected left $left x 15 = $((left * 15))"
pass "MainWindowX=$((top * 15)), MainWindowY=$((left * 15)) (top and left x 15)"
mapfile -t tail_keys < <(settings_text "$user_file" | sed 's/=.*//' | tail -n ${#expected_order[@]})
[[ "${tail_keys[*]}" == "${expected_order[*]}" ]] ||
    fail "keys added at exit: ${tail_keys[*]}; expected in this order: ${expected_order[*]}"
for key in MainWindowX MainWindowY "${expected_order[@]}"; do
    n=$(settings_text "$user_file" | grep -c "^$key=" || true)
    ((n == 1)) || fail "$key appears $n times in ${user}_tvnk.ini"
    settings_value "$user_file" "$key" | grep -qx -- '-\?[0-9]\+\(\.[0-9]\+\)\?' ||
        fail "$key=$(settings_value "$user_file" "$key") is not a number"
done
for key in "${untouched[@]}"; do
    settings_text "$user_file" | grep -q "^$key=" && fail "the exit added $key, which it did not change"
done
pass "the exit added ${expected_order[*]} once, and none of ${untouched[*]}"
[[ $(settings_value "$user_file" MrqColor) == 1 ]] ||
    fail "MrqColor=$(settings_value "$user_file" MrqColor) after one click on button 1, expected 1"
pass "MrqColor=1: the scheme chosen with button 1 is saved"
LC_ALL=C grep -q $'[^\r]$' "$user_file" && fail "${user}_tvnk.ini has a line not ending in CR LF"
iconv -f CP932 -t UTF-8 "$user_file" >/dev/null || fail "${user}_tvnk.ini is not valid CP932"
exit_keys='^(MainWindowX|MainWindowY|ViewWindowX|ViewWindowY|AlarmWindowX|AlarmWindowY|MrqColor|Only)='
cmp -s <(LC_ALL=C grep -Ev "$exit_keys" "$user_file") <(LC_ALL=C grep -Ev "$exit_keys" "$work/template.ini") ||
    fail "the exit changed lines of ${user}_tvnk.ini other than its own keys"
pass "every other line kept byte for byte, CP932 with CR LF"
cmp -s "$template" "$work/template.ini" || fail "the shared tvnk.ini was changed"
pass "the shared tvnk.ini is untouched"

step "second start: the saved place and Only come back"
# The exit above left Only out (it never changed); CONFIG is the file's one section.
printf 'Only=7\r\n' >>"$user_file"
cp "$user_file" "$work/before_restart.ini"
"$prog/pemika" >"$work/pemika_restart.log" 2>&1 &
pid=$!
remember $pid
wait_for 30 "the calendar window appearing again" calendar_shown
W=$(visible_window $pid "$title_pattern")
wait_place "$W" "$left $top" "the restarted window coming back to left $left, top $top"
pass "the window comes back at left $left, top $top"
cmp -s "$user_file" "$work/before_restart.ini" || fail "a later start changed ${user}_tvnk.ini"
xdotool mousemove --window "$W" 15 15 click 1
wait_exit $pid 20 pemika
((rc == 0)) || fail "pemika exited with code $rc after button 0, expected 0"
# Same place, same scheme, same Only: nothing changed, so the exit does not rewrite the file.
cmp -s "$user_file" "$work/before_restart.ini" ||
    fail "an exit without changes altered ${user}_tvnk.ini: $(diff <(settings_text "$work/before_restart.ini") <(settings_text "$user_file") | tr '\n' ' ')"
pass "an exit without changes leaves ${user}_tvnk.ini byte for byte (Only=7 kept)"

# --- a program folder without hq.ico, with the template's splash on ----------------------
step "hq.ico missing (splash on)"
broken=$work/no_icon
make_program_folder "$broken"
rm "$broken/hq.ico"
settings_text "$broken/tvnk.ini" | grep -qx 'SplashSV=1' || fail "the template no longer turns the splash on"
"$broken/pemika" >"$work/pemika_no_icon.log" 2>&1 &
pid=$!
remember $pid
splash_seen=0
box=
deadline=$((SECONDS + 30))
while [[ -z $box ]]; do
    ((SECONDS < deadline)) || fail "no message box \"Pemika\" within 30 s of a start without hq.ico"
    if ! running $pid; then
        wait_exit $pid 1 pemika
        fail "pemika ended (code $rc) without showing a message box"
    fi
    for w in $(xdotool search --onlyvisible --pid $pid 2>/dev/null); do
        types=$(window_types "$w")
        [[ $types == *_NET_WM_WINDOW_TYPE_SPLASH* ]] && splash_seen=1
        if [[ $types == *_NET_WM_WINDOW_TYPE_DIALOG* ]] &&
            xdotool getwindowname "$w" 2>/dev/null | grep -qx Pemika; then
            box=$w
        fi
    done
    sleep 0.05
done
((splash_seen)) || fail "no splash window was shown before the message box although SplashSV=1"
pass "the splash was shown first"
pass "message box \"Pemika\" is shown (id $box)"
[[ -z $(visible_window $pid "$title_pattern") ]] || fail "the calendar window is shown beside the message box"
sleep 0.3
save_shot pemika_missing_icon.png "$box"
# Focus and a real key press: a synthetic press sent to the box would leave xdotool sending the
# release to a window that is already gone.
timeout 10 xdotool windowfocus --sync "$box" || fail "the message box did not take the keyboard focus"
xdotool key Return
wait_exit $pid 20 pemika
((rc != 0)) || fail "pemika exited with code 0 after the missing-icon message, expected non-zero"
if grep -Eq 'ERROR: AddressSanitizer|runtime error:' "$work/pemika_no_icon.log"; then
    fail "pemika's exit code $rc came from a sanitizer report, not from the start-up failure"
fi
pass "after OK pemika exits with code $rc"

# --- an every-day movie alarm at the coming minute --------------------------------------------
step "an every-day MPEG-1 alarm rings at its minute"
ringing=$work/alarm
make_program_folder "$ringing"
sed -i 's/^SplashSV=1\r$/SplashSV=0\r/' "$ringing/tvnk.ini"
mkdir -p "$ringing/alarm/$user" "$ringing/movie/sample"
# A 2 s MPEG-1 system stream with picture and sound; mplex now and then rejects the sound's
# first header, and the same pipeline run again succeeds.
for attempt in 1 2 3 4; do
    timeout 120 gst-launch-1.0 -q mplex name=mux format=0 ! filesink location="$ringing/movie/sample/ring.mpg" \
        videotestsrc num-buffers=50 ! video/x-raw,width=320,height=240,framerate=25/1 ! videoconvert \
        ! mpeg2enc format=0 ! mux. \
        audiotestsrc num-buffers=88 samplesperbuffer=1000 ! audio/x-raw,rate=44100,channels=1 ! audioconvert \
        ! avenc_mp2 ! mpegaudioparse ! mux. >"$work/gst.log" 2>&1 && break
    ((attempt < 4)) || fail "gst-launch-1.0 could not make the alarm clip: $(cat "$work/gst.log")"
done
# Far enough ahead that the start-up is over before the minute comes.
now_s=$(date +%s)
alarm_s=$(((now_s / 60 + 1) * 60))
((alarm_s - now_s >= 15)) || alarm_s=$((alarm_s + 60))
alarm_hm=$(date -d "@$alarm_s" +%H:%M)
printf '";ﾌｧｲﾙ形式合わせ"\r\n"%s@n目覚ましです@nsample\\ring.mpg"\r\n' "$alarm_hm" |
    iconv -f UTF-8 -t CP932 >"$ringing/alarm/$user/everyday.txt"
# A sound server with a null sink, as a desktop session would have.
HOME=$work/home PULSE_COOKIE=$work/pulse-cookie pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    -L "module-null-sink sink_name=nullsink" -L "module-native-protocol-unix auth-anonymous=1" \
    >"$work/pulseaudio.log" 2>&1 &
remember $!
wait_for 20 "the sound server answering" pactl info
"$ringing/pemika" >"$work/pemika_alarm.log" 2>&1 &
pid=$!
remember $pid
wait_for 30 "the calendar window of the alarm run" calendar_shown
pass "alarm set for $alarm_hm; waiting for it"
viewer=
deadline=$((alarm_s + 20))
while [[ -z $viewer ]]; do
    (($(date +%s) < deadline)) || fail "no window \"Viewer\" within 20 s of the alarm's minute $alarm_hm"
    running $pid || fail "pemika ended while waiting for the alarm"
    viewer=$(visible_window $pid '^Viewer$' || true)
    [[ -n $viewer ]] || sleep 0.05
done
delay_ms=$(($(now_ms) - alarm_s * 1000))
((delay_ms <= 5000)) || fail "the viewer appeared ${delay_ms} ms after the alarm's minute (at most 5000)"
pass "the viewer appeared ${delay_ms} ms after $alarm_hm:00"
echo "alarm delay: ${delay_ms} ms"
sleep 0.5
save_shot pemika_viewer.png "$viewer"
wait_for 45 "the viewer hiding after the clip" bash -c "[[ -z \$(xdotool search --all --onlyvisible --pid $pid --name '^Viewer\$' 2>/dev/null) ]]"
pass "the viewer hid itself after the clip"
W=$(visible_window $pid "$title_pattern")
xdotool mousemove --window "$W" 15 15 click 1
wait_exit $pid 20 pemika
((rc == 0)) || fail "pemika exited with code $rc after the alarm run, expected 0"

echo "all checks passed in $((SECONDS - started_at)) s"
