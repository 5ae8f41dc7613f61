#!/usr/bin/env bash
# End-to-end run of the start-up check of the alarm path: the real pemika on a program folder with
# an MPEG-1 alarm and a cut WAV alarm tomorrow. With a GStreamer registry that lacks the MPEG
# program-stream demuxer the box "Pemika" names the package that brings it; with every plugin it
# names only the cut file, with why; with the file mended there is no box; without the player
# program it names that program where it belongs and how to bring it back. Screenshots of the
# boxes and of the message bar are kept.
#
# usage: run_alarm_path.sh PEMIKA SCREENSHOT-TOOL OUTPUT-FOLDER
set -euo pipefail

source "$(dirname "$0")/lib.sh"
e2e_args "PEMIKA SCREENSHOT-TOOL OUTPUT-FOLDER" "$@"
require_tools Xvfb xdotool iconv pulseaudio pactl pkg-config
e2e_begin pemika-alarm-path
screen_on_failure alarm_path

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
# A 1 s MPEG-1 system stream with picture and sound; mplex now and then rejects the sound's first
# header, and the same pipeline run again succeeds.
for attempt in 1 2 3 4; do
    timeout 120 gst-launch-1.0 -q mplex name=mux format=0 ! filesink location="$prog/movie/$first_dir/ring.mpg" \
        videotestsrc num-buffers=25 ! video/x-raw,width=320,height=240,framerate=25/1 ! videoconvert \
        ! mpeg2enc format=0 ! mux. \
        audiotestsrc num-buffers=44 samplesperbuffer=1000 ! audio/x-raw,rate=44100,channels=1 ! audioconvert \
        ! avenc_mp2 ! mpegaudioparse ! mux. >"$work/gst.log" 2>&1 && break
    ((attempt < 4)) || fail "gst-launch-1.0 could not make the alarm clip: $(cat "$work/gst.log")"
done
# A sound cut off in the middle of its header, as a copy broken off would leave it.
write_silent_wav "$work/whole.wav"
head -c 22 "$work/whole.wav" >"$prog/movie/$first_dir/cut.wav"
mkdir -p "$prog/alarm/$user"
# Tomorrow's alarms never ring during the run.
printf '";0"\r\n"23:58@n目覚まし@n%s\\ring.mpg"\r\n"23:59@n歯医者@n%s\\cut.wav"\r\n' "$first_dir" "$first_dir" |
    iconv -f UTF-8 -t CP932 >"$prog/alarm/$user/sc_$(date -d tomorrow +%Y%m%d).txt"

title=$(settings_value "$prog/tvnk.ini" Title)
title_pattern=$(exact_pattern "$title")
[[ $title != Pemika ]] || fail "the calendar's title is the box's; the box cannot be told apart"

# start_pemika REGISTRY LOG: pemika with its own GStreamer registry file, made at the check; its
# output (the check's report among it) in $work/LOG.log.
start_pemika() {
    log=$work/$2.log
    GST_REGISTRY=$1 "$prog/pemika" >"$log" 2>&1 &
    pid=$!
    remember "$pid"
    wait_for 30 "the calendar window appearing" shown "$title_pattern"
    W=$(visible_window "$pid" "$title_pattern")
}
stop_pemika() {
    kill -TERM "$pid"
    wait_exit "$pid" 10 pemika
}
# wait_for_box WHAT: the box "Pemika" of the check; sets B.
wait_for_box() {
    wait_for 60 "the box \"Pemika\" $1" shown '^Pemika$'
    B=$(visible_window "$pid" '^Pemika$')
}
close_box() {
    xdotool windowfocus --sync "$B"
    xdotool key Return
    wait_for 5 "the box closing" bash -c "[[ -z \$(xdotool search --all --onlyvisible --pid $pid --name '^Pemika$' 2>/dev/null) ]]"
    running "$pid" || fail "pemika ended with the box"
}
# says TEXT: the report written to this start's log holds TEXT.
says() { grep -qF -- "$1" "$log" || fail "the report does not say \"$1\": $(cat "$log")"; }
says_not() { ! grep -qF -- "$1" "$log" || fail "the report says \"$1\": $(cat "$log")"; }

step "a registry without the MPEG demuxer"
plugins_dir=$(pkg-config --variable=pluginsdir gstreamer-1.0)
[[ -f $plugins_dir/libgstmpegpsdemux.so ]] || fail "gstreamer1.0-plugins-bad is not installed"
mkdir "$work/plugins"
for plugin in "$plugins_dir"/*.so; do
    [[ $(basename "$plugin") == libgstmpegpsdemux.so ]] || ln -s "$plugin" "$work/plugins/"
done
GST_PLUGIN_SYSTEM_PATH=$work/plugins GST_PLUGIN_PATH= start_pemika "$work/hidden.bin" hidden
wait_for_box "naming what is missing"
[[ -f $work/hidden.bin ]] || fail "the check did not read the private registry"
sleep 0.5
save_shot alarm_path_box.png "$B"
# The message slides in from the right edge, 20 pixels a second.
sleep 4
save_shot alarm_path_bar.png "$W"
# The box's text is also written to the log, where a script can read it.
says 'mpegpsdemux'
says 'sudo apt install gstreamer1.0-plugins-bad'
says "$first_dir\\ring.mpg … 形式 video/mpeg を再生する部品がありません"
says "$first_dir\\cut.wav … 形式 audio/x-wav のデータが壊れているか、途中で切れています"
pass "the box is there; its report names mpegpsdemux and gstreamer1.0-plugins-bad, and both files"
boxes=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Pemika$' 2>/dev/null | wc -l)
((boxes == 1)) || fail "$boxes boxes instead of one"
close_box
pass "one box; OK closes it and pemika goes on"
stop_pemika

step "every plugin there, one file cut off"
start_pemika "$work/full.bin" full
wait_for_box "naming the cut file"
sleep 0.5
save_shot alarm_path_unplayable.png "$B"
says '次のアラームのファイルは再生できません:'
says "23:59 $first_dir\\cut.wav … 形式 audio/x-wav のデータが壊れているか、途中で切れています"
says_not 'ring.mpg'
says_not 'apt install'
pass "the box names the cut file with why, and nothing else"
close_box
stop_pemika

step "every plugin and every file there"
cp "$work/whole.wav" "$prog/movie/$first_dir/cut.wav"
start_pemika "$work/full.bin" clean
# The registry is there from the start before; the check asks the player about the two files
# within a few seconds.
sleep 8
shown '^Pemika$' && fail "a box appeared although everything is there: $(cat "$log")"
running "$pid" || fail "pemika ended"
save_shot alarm_path_clean.png "$W"
pass "no box when everything is there"
stop_pemika

step "no player program"
rm "$prog/pemika_play"
start_pemika "$work/full.bin" no-player
wait_for_box "naming the missing player program"
sleep 0.5
save_shot alarm_path_no_player.png "$B"
# A program folder of its own: the program belongs beside pemika, and comes back from a copy.
says "再生プログラム「$prog/pemika_play」がありません"
says "直すには: pemika_play を「$prog」に入れ直してください"
says_not 'gstreamer'
pass "the box names $prog/pemika_play and where it comes from"
close_box
stop_pemika
echo "all checks passed"
