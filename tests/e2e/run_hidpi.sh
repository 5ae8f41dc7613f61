#!/usr/bin/env bash
# End-to-end run of the real pemika on a screen of twice the density (QT_SCALE_FACTOR=2 under a
# private X server): the picture buttons must be drawn from their "@2x" pictures, their edges
# rising from the dark outline to the lit bevel in one device pixel, where a 1x picture enlarged
# smears the edge over three or more. Screenshots of the collapsed and the expanded window are kept.
#
# usage: run_hidpi.sh PEMIKA SCREENSHOT-TOOL PROBE OUTPUT-FOLDER
set -euo pipefail

source "$(dirname "$0")/lib.sh"
e2e_args "PEMIKA SCREENSHOT-TOOL PROBE OUTPUT-FOLDER" "$@"
require_tools Xvfb xdotool
e2e_begin pemika-hidpi
screen_on_failure hidpi

start_display

# The built program folder, no splash, the window in the screen's corner: twice as large, the
# expanded window would stand partly off the 1280-pixel screen at its usual place.
prog=$work/program
make_program_folder "$prog"
LC_ALL=C sed -i -e 's/^SplashSV=.*/SplashSV=0\r/' -e 's/^MainWindowX=.*/MainWindowX=0\r/' \
    -e 's/^MainWindowY=.*/MainWindowY=0\r/' "$prog/tvnk.ini"

# sharp_edge SHOT WHAT X Y DX DY LENGTH: the walk over SHOT crosses an edge that rises in at most
# two device pixels.
sharp_edge() {
    local shot=$1 what=$2 result rise
    shift 2
    result=$("$probe" "$out_dir/$shot" "$@") || fail "the probe could not measure $what in $shot"
    rise=$(sed -n 's/^rise=\([0-9]*\).*/\1/p' <<<"$result")
    ((rise <= 2)) || fail "$what is blurred at scale 2: its edge rises over $rise device pixels ($result)"
    pass "$what rises in $rise device pixel(s) ($result)"
}

# Only pemika sees the factor: the screenshot tool takes the screen's own pixels.
QT_SCALE_FACTOR=2 launch_calendar "$prog" 30 "the calendar window appearing at scale 2"
wait_for 5 "the window taking twice its size" size_is "$W" 1268x104
pass "the collapsed window is 1268x104 at scale 2"
sleep 0.5
save_shot hidpi_calendar.png "$W"
# CALENDAR at (28, 32) 65x17 and the exit button at (4, 4) 23x23, in the window's own pixels.
sharp_edge hidpi_calendar.png "the top edge of CALENDAR" 76 60 0 1 10
sharp_edge hidpi_calendar.png "the left edge of CALENDAR" 50 70 1 0 12
sharp_edge hidpi_calendar.png "the top edge of the exit button" 20 2 0 1 10

click_at "$W" 120 80 # CALENDAR
wait_for 5 "the month opening" size_is "$W" 1268x588
sleep 0.5
save_shot hidpi_calendar_expanded.png "$W"
# PREV at (240, 272), right of its arrow.
sharp_edge hidpi_calendar_expanded.png "the top edge of PREV" 520 538 0 1 12

click_at "$W" 30 30 # exit
wait_exit "$pid" 20 pemika
((rc == 0)) || fail "pemika exited with code $rc"
pass "pemika exited with code 0"
echo "all checks passed"
