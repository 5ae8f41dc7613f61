#!/usr/bin/env bash
# pemika on a Wayland session: weston on its headless backend with XWayland, WAYLAND_DISPLAY and
# XDG_SESSION_TYPE set as a desktop session sets them, QT_QPA_PLATFORM unset. pemika must choose
# X through XWayland and show its window as an X client at the place its settings hold. A machine
# where weston cannot start skips the test (exit 77), saying why.
#
# usage: run_wayland.sh PEMIKA OUTPUT-FOLDER
set -euo pipefail

source "$(dirname "$0")/lib.sh"
e2e_args "PEMIKA OUTPUT-FOLDER" "$@"
require_tools weston weston-screenshooter Xwayland xdotool xprop iconv
e2e_begin pemika-wayland
trap 'fail "line $LINENO: \"$BASH_COMMAND\" failed"' ERR
skip() {
    echo "SKIP: $*"
    exit 77
}

step "weston, headless, with XWayland"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket=pemika-test-$$
# XWayland listens where every X server does; a machine that never ran one lacks the folder.
if [[ ! -d /tmp/.X11-unix ]]; then
    mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix || true
fi
# Pixman draws the output and --debug allows the screenshooter, so the compositor's own picture of
# where it put the window is kept for people to look at.
weston --backend=headless-backend.so --use-pixman --debug --socket="$socket" --xwayland --width=1280 --height=1024 \
    --idle-time=0 --log="$work/weston.log" >"$work/weston.out" 2>&1 &
weston_pid=$!
remember "$weston_pid"
for ((i = 0; i < 200; ++i)); do
    running "$weston_pid" || break
    [[ -S $XDG_RUNTIME_DIR/$socket ]] && grep -q 'xserver listening on display' "$work/weston.log" 2>/dev/null && break
    sleep 0.1
done
running "$weston_pid" || skip "weston did not start on this machine: $(tail -n 5 "$work/weston.log" "$work/weston.out" 2>/dev/null | tr '\n' ' ')"
[[ -S $XDG_RUNTIME_DIR/$socket ]] || skip "weston made no Wayland socket within 20 s"
display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -n 1)
[[ -n $display ]] || skip "weston did not start XWayland: $(grep -i xwayland "$work/weston.log" | tail -n 3 | tr '\n' ' ')"
export WAYLAND_DISPLAY=$socket XDG_SESSION_TYPE=wayland DISPLAY=$display
# XWayland starts on the first X client; the query below is that client.
wait_for 30 "XWayland answering on $DISPLAY" xdotool getdisplaygeometry
pass "weston on $WAYLAND_DISPLAY, XWayland on $DISPLAY ($(xdotool getdisplaygeometry))"

step "pemika at its stored place"
prog=$work/program
make_program_folder "$prog"
LC_ALL=C sed -i 's/^SplashSV=.*/SplashSV=0\r/' "$prog/tvnk.ini"
# Stored in twips: 3000 from the top is 200 pixels, 4500 from the left 300.
cp "$prog/tvnk.ini" "$prog/${user}_tvnk.ini"
LC_ALL=C sed -i 's/^MainWindowX=.*/MainWindowX=3000\r/; s/^MainWindowY=.*/MainWindowY=4500\r/' "$prog/${user}_tvnk.ini"
[[ $(settings_value "$prog/${user}_tvnk.ini" MainWindowX) == 3000 ]] || fail "the settings hold no MainWindowX to set"
launch_calendar "$prog" 40 "the calendar window appearing as an X client of XWayland"
pass "the window is an X client (id $W)"
# Weston's X window manager keeps its frame windows at 0,0 on the X side and places them on the
# Wayland side; what pemika asked for at its mapping is the user-specified position, which the
# compositors honour (weston's desktop shell does, as its screenshot shows).
requested() { xprop -id "$W" WM_NORMAL_HINTS | grep -q 'user specified location: 300, 200'; }
wait_for 10 "the window asking for its stored place 300,200 ($(xprop -id "$W" WM_NORMAL_HINTS | tr '\n' ' '))" requested
pass "the window asks for its stored place 300,200"
sleep 0.5
mkdir -p "$out_dir"
(cd "$work" && weston-screenshooter) >"$work/screenshooter.log" 2>&1 || fail "weston-screenshooter failed"
shot=$(ls "$work"/wayland-screenshot-*.png 2>/dev/null | head -n 1)
[[ -s $shot ]] || fail "weston-screenshooter saved no picture"
mv "$shot" "$out_dir/wayland_session.png"
pass "the compositor's picture: $out_dir/wayland_session.png"
echo "all checks passed"
