#!/usr/bin/env bash
# End-to-end run of the start-up check of the alarm path: the real pemika on a program folder with
# an MPEG-1 alarm tomorrow, once with a GStreamer registry that lacks the MPEG program-stream
# demuxer (the box "Pemika" must name the package that brings it) and once with every plugin (no
# box). A screenshot of the box and of the message bar is kept.
#
# usage: run_alarm_path.sh PEMIKA SCREENSHOT-TOOL OUTPUT-FOLDER
set -euo pipefail

source "$(dirname "$0")/lib.sh"
e2e_args "PEMIKA SCREENSHOT-TOOL OUTPUT-FOLDER" "$@"
require_tools Xvfb xdotool iconv pulseaudio pactl pkg-config
e2e_begin pemika-alarm-path
on_failure() {
    [[ -n ${DISPLAY:-} ]] && "$shot_tool" "$out_dir/alarm_path_failure.png" >/dev/null 2>&1 &&
        echo "screen at the failure: $out_dir/alarm_path_failure.png" >&2
}
trap 'fail "line $LINENO: \"$BASH_COMMAND\" failed"' ERR

start_display
# A sound server with a null sink, as a desktop session has: only the hidden plugin is missing.
export HOME=$work/home PULSE_COOKIE=$work/pulse-cookie
mkdir -p "$HOME"
pulseaudio -n --daemonize=no --exit-idle-time=-1 -L "module-null-sink sink_name=nullsink" \
    -L "module-native-protocol-unix auth-anonymous=1" >"$work/pulseaudio.log" 2>&1 &
remember $!
wait_for 20 "the sound server answering" pactl info

prog=$work/program
make_program_folder "$prog"
LC_ALL=C sed -i 's/^SplashSV=.*/SplashSV=0\r/' "$prog/tvnk.ini"
first_dir=$(settings_text "$prog/tvnk.ini" | sed -n 's/^MemberDir=\([^,]*\),.*/\1/p')
[[ -n $first_dir && -d $prog/movie/$first_dir ]] || fail "the template names no existing first member folder"
# Only its name matters to the check; tomorrow's 23:59 never rings during the run.
head -c 2048 /dev/zero >"$prog/movie/$first_dir/ring.mpg"
mkdir -p "$prog/alarm/$user"
printf '";0"\r\n"23:59@n目覚まし@n%s\\ring.mpg"\r\n' "$first_dir" |
    iconv -f UTF-8 -t CP932 >"$prog/alarm/$user/sc_$(date -d tomorrow +%Y%m%d).txt"

title=$(settings_value "$prog/tvnk.ini" Title)
title_pattern=$(exact_pattern "$title")
[[ $title != Pemika ]] || fail "the calendar's title is the box's; the box cannot be told apart"

# start_pemika REGISTRY: pemika with its own GStreamer registry file, made at the check.
start_pemika() {
    GST_REGISTRY=$1 "$prog/pemika" >>"$work/pemika.log" 2>&1 &
    pid=$!
    remember "$pid"
    wait_for 30 "the calendar window appearing" shown "$title_pattern"
    W=$(visible_window "$pid" "$title_pattern")
}
stop_pemika() {
    kill -TERM "$pid"
    wait_exit "$pid" 10 pemika
}

step "a registry without the MPEG demuxer"
plugins_dir=$(pkg-config --variable=pluginsdir gstreamer-1.0)
[[ -f $plugins_dir/libgstmpegpsdemux.so ]] || fail "gstreamer1.0-plugins-bad is not installed"
mkdir "$work/plugins"
for plugin in "$plugins_dir"/*.so; do
    [[ $(basename "$plugin") == libgstmpegpsdemux.so ]] || ln -s "$plugin" "$work/plugins/"
done
GST_PLUGIN_SYSTEM_PATH=$work/plugins GST_PLUGIN_PATH= start_pemika "$work/hidden.bin"
wait_for 60 "the box \"Pemika\" naming what is missing" shown '^Pemika$'
B=$(visible_window "$pid" '^Pemika$')
[[ -f $work/hidden.bin ]] || fail "the check did not read the private registry"
sleep 0.5
save_shot alarm_path_box.png "$B"
# The message slides in from the right edge, 20 pixels a second.
sleep 4
save_shot alarm_path_bar.png "$W"
# The box's text is also written to the log, where a script can read it.
text=$(cat "$work/pemika.log")
grep -q 'mpegpsdemux' <<<"$text" || fail "the report does not name mpegpsdemux: $text"
grep -q 'sudo apt install gstreamer1.0-plugins-bad' <<<"$text" || fail "the report does not name gstreamer1.0-plugins-bad: $text"
pass "the box is there; its report names mpegpsdemux and gstreamer1.0-plugins-bad"
boxes=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Pemika$' 2>/dev/null | wc -l)
((boxes == 1)) || fail "$boxes boxes instead of one"
xdotool windowfocus --sync "$B"
xdotool key Return
wait_for 5 "the box closing" bash -c "[[ -z \$(xdotool search --all --onlyvisible --pid $pid --name '^Pemika$' 2>/dev/null) ]]"
running "$pid" || fail "pemika ended with the box"
pass "one box; OK closes it and pemika goes on"
stop_pemika

step "every plugin there"
start_pemika "$work/full.bin"
# The registry file is written while the check runs; the rest of the check is quick.
wait_for 60 "the check reading its registry" test -s "$work/full.bin"
sleep 5
shown '^Pemika$' && fail "a box appeared although everything is there"
running "$pid" || fail "pemika ended"
save_shot alarm_path_clean.png "$W"
pass "no box when everything is there"
stop_pemika
echo "all checks passed"
