#!/usr/bin/env bash
# End-to-end run of the Debian package as a user would have it: the package is built, unpacked
# into a staging root and both programs run from there as the unprivileged account "nobody", with
# a fresh private home and runtime folder, under a private X server with a tray host. The user's
# program folder is made in their data folder, an alarm saved there, start at login ticked in
# pemika_config, and a settings file that cannot be written is named at the next start. Nothing
# under the staging root may change. lintian finds no error and no warning in the package, and
# the manual pages render without a warning.
#
# usage: run_installed.sh SOURCE-TREE SCREENSHOT-TOOL OUTPUT-FOLDER
set -euo pipefail

source "$(dirname "$0")/lib.sh"
e2e_args "SOURCE-TREE SCREENSHOT-TOOL OUTPUT-FOLDER" "$@"
template_folder=/nonexistent # this run copies no build folder
require_tools Xvfb trayer xdotool iconv dpkg-deb setpriv desktop-file-validate appstreamcli readelf lintian man
e2e_begin pemika-installed
screen_on_failure installed
exists() { [[ -e $1 ]]; }

step "the package"
bash "$source_tree/scripts/package" >"$work/package.log" 2>&1 || fail "scripts/package failed"
deb=$(tail -n 1 "$work/package.log")
[[ $deb == *.deb && -f $deb ]] || fail "scripts/package did not print the path of a .deb: $deb"
pass "$(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libgstreamer-plugins-base1.0-0 gstreamer1.0-plugins-good gstreamer1.0-libav \
    fonts-ipafont-gothic fonts-liberation2 libcap2-bin; do
    [[ $depends == *"$needed"* ]] || fail "the package does not depend on $needed: $depends"
done
pass "its dependencies: computed ones and the runtime packages"

# The staging root and everything above it can be read by nobody, written only by root.
chmod 755 "$work"
stage=$work/stage
dpkg-deb -x "$deb" "$stage"
for file in usr/bin/pemika usr/bin/pemika_config usr/share/pemika/tvnk.ini \
    usr/share/applications/pemika.desktop usr/share/applications/pemika_config.desktop \
    usr/share/metainfo/org.pemika.Pemika.metainfo.xml usr/share/icons/hicolor/48x48/apps/pemika.png \
    usr/share/icons/hicolor/256x256/apps/pemika_config.png usr/share/man/man1/pemika.1.gz \
    usr/share/man/man1/pemika_config.1.gz usr/share/doc/pemika/copyright usr/share/doc/pemika/changelog.Debian.gz; do
    [[ -f $stage/$file ]] || fail "the package lacks /$file"
done
player=$(find "$stage/usr/lib" -path '*/pemika/pemika_play')
[[ -n $player && -x $player ]] || fail "the package lacks the player program under /usr/lib/<multiarch>/pemika/"
[[ -d $stage/usr/share/pemika/alarm ]] || fail "the template lacks its alarm folder"
waker=$(find "$stage/usr/lib" -path '*/pemika/pemika_wake')
[[ -n $waker && -x $waker ]] || fail "the package lacks pemika_wake beside the player program"
# The capability is given where the package put the helper, by the maintainer script alone.
dpkg-deb -e "$deb" "$work/control"
grep -q "^ *helper=\"${waker#"$stage"}\"\$" "$work/control/postinst" &&
    grep -q 'setcap cap_wake_alarm+ep "\$helper"' "$work/control/postinst" ||
    fail "postinst does not give ${waker#"$stage"} cap_wake_alarm: $(cat "$work/control/postinst")"
pass "installed layout: programs, player ${player#"$stage"}, template, entries, icons, metainfo"

desktop-file-validate "$stage/usr/share/applications/pemika.desktop" \
    "$stage/usr/share/applications/pemika_config.desktop" >"$work/validate.log" 2>&1 ||
    fail "desktop-file-validate refused an installed desktop entry: $(cat "$work/validate.log")"
appstreamcli validate --no-net "$stage/usr/share/metainfo/org.pemika.Pemika.metainfo.xml" \
    >"$work/appstream.log" 2>&1 || fail "appstreamcli refused the metainfo: $(cat "$work/appstream.log")"
for url in $(sed -n 's|.*<image type="source"[^>]*>\(https://[^<]*\)</image>.*|\1|p' \
    "$stage/usr/share/metainfo/org.pemika.Pemika.metainfo.xml"); do
    [[ $url == https://pemika.example/screenshots/* ]] || fail "the metainfo's screenshot $url is not under the home page"
    [[ -s $stage/usr/share/doc/pemika/screenshots/${url##*/} ]] ||
        fail "the package lacks the metainfo's screenshot ${url##*/} in /usr/share/doc/pemika/screenshots/"
    shots=$((${shots:-0} + 1))
done
((${shots:-0} >= 2)) || fail "the metainfo names ${shots:-0} screenshots, not the calendar and the alarm dialog"
pass "desktop entries and metainfo validate"

step "lintian, the manual pages and the documents"
# As the archive checks a package: errors and warnings fail; of the informational tags, those that
# say a binary was built without Debian's hardening fail too. Overrides carry their reasons.
lintian_rc=0
lintian --allow-root --display-info --fail-on error,warning "$deb" >"$work/lintian.out" 2>&1 || lintian_rc=$?
((lintian_rc == 0)) || fail "lintian exited with $lintian_rc on $(basename "$deb"): $(cat "$work/lintian.out")"
if grep -E '^I: [^ ]+ hardening-' "$work/lintian.out" >"$work/hardening.out"; then
    fail "lintian finds binaries built without hardening: $(cat "$work/hardening.out")"
fi
pass "lintian: no error, no warning, no missing hardening ($(grep -c '^[IP]: ' "$work/lintian.out" || true) informational tags)"
for page in pemika pemika_config; do
    file=$stage/usr/share/man/man1/$page.1.gz
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" >"$work/man.out" 2>"$work/man.err" ||
        fail "man could not render $file: $(cat "$work/man.err")"
    [[ ! -s $work/man.err ]] || fail "man warns about $file: $(cat "$work/man.err")"
    grep -q "^NAME" "$work/man.out" && grep -Eq "^ +$page +- " "$work/man.out" ||
        fail "$file renders without its NAME section: $(head -n 8 "$work/man.out")"
done
# gzip -9n: no name and no time in the header, so that every build gives the same bytes.
for file in usr/share/man/man1/pemika.1.gz usr/share/man/man1/pemika_config.1.gz \
    usr/share/doc/pemika/changelog.Debian.gz; do
    header=$(od -An -tx1 -N10 "$stage/$file" | tr -d ' \n')
    [[ $header == 1f8b0800000000000203 ]] || fail "/$file is not compressed with gzip -9n: header $header"
done
pass "pemika(1) and pemika_config(1) render without warnings; the pages and the changelog are gzip -9n"
head -n 1 "$stage/usr/share/doc/pemika/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format: $(head -n 3 "$stage/usr/share/doc/pemika/copyright")"
version=$(dpkg-deb -f "$deb" Version)
zcat "$stage/usr/share/doc/pemika/changelog.Debian.gz" | head -n 1 | grep -q "^pemika ($version) " ||
    fail "the changelog's first entry is not for $version: $(zcat "$stage/usr/share/doc/pemika/changelog.Debian.gz" | head -n 1)"
pass "a machine-readable copyright file, and the changelog's first entry is for $version"

for file in "$stage/usr/bin/pemika" "$stage/usr/bin/pemika_config" "$player" "$waker"; do
    readelf -d "$file" | grep -Eq 'NEEDED.*san' && fail "$file links a sanitizer runtime"
    readelf -d "$file" | grep -Eq 'R(UN)?PATH' && fail "$file carries a library search path"
done
if grep -rlF "$source_tree" "$stage" >"$work/leaks.txt"; then
    fail "the build tree's path $source_tree is in: $(cat "$work/leaks.txt")"
fi
pass "no sanitizer, no search path, no build path in the installed files"
for program in pemika pemika_config; do
    for option in "--version|$program ${version%-*}" "--help|Usage: $program [OPTION]..."; do
        out=$(setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env \
            env HOME=/nonexistent PATH=/usr/bin:/bin "$stage/usr/bin/$program" "${option%%|*}" 2>&1) ||
            fail "the installed $program ${option%%|*} failed without a display: $out"
        [[ ${out%%$'\n'*} == "${option#*|}" ]] ||
            fail "the installed $program ${option%%|*} begins with \"${out%%$'\n'*}\", not \"${option#*|}\""
    done
done
pass "the installed programs answer --version (\"pemika ${version%-*}\") and --help without a display"

snapshot() { (cd "$stage" && find . -printf '%p %y %m %s %T@\n' | sort && find . -type f -exec sha256sum {} + | sort); }
snapshot >"$work/stage.before"

step "a private X server with a tray host, and the account nobody"
start_display
trayer --edge top --align right --widthtype request --height 24 >"$work/trayer.log" 2>&1 &
remember $!
timeout 20 xdotool search --sync --onlyvisible --class trayer >/dev/null || fail "trayer's panel did not appear"
home=$work/home
runtime=$work/nobody-runtime
mkdir -p "$home" "$runtime"
chown nobody:nogroup "$home" "$runtime"
chmod 700 "$home" "$runtime"
data=$home/.local/share/pemika
# Started in the background only: exec keeps the pid that $! gives, so windows are found by it.
as_nobody() {
    exec setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env \
        env HOME="$home" USER=nobody LOGNAME=nobody XDG_RUNTIME_DIR="$runtime" DISPLAY="$DISPLAY" \
        QT_QPA_PLATFORM=xcb LANG=C.UTF-8 PATH=/usr/bin:/bin "$@"
}
pass "Xvfb on $DISPLAY, trayer, home $home"

start_pemika() {
    as_nobody "$stage/usr/bin/pemika" >>"$work/pemika.log" 2>&1 &
    pid=$!
    remember "$pid"
}
exit_pemika() {
    click_at "$W" 15 15
    wait_exit "$pid" 20 "pemika"
    ((rc == 0)) || fail "pemika exited with code $rc"
}

step "the first start makes the user's own program folder"
title=$(settings_text "$stage/usr/share/pemika/tvnk.ini" | sed -n 's/^Title=//p')
title_pattern=$(exact_pattern "$title")
start_pemika
wait_for 40 "the calendar window appearing" shown "$title_pattern"
W=$(visible_window "$pid" "$title_pattern")
pass "the calendar window is shown (id $W)"
[[ -f $data/nobody_tvnk.ini ]] || fail "no $data/nobody_tvnk.ini after the first start"
[[ -d $data/alarm/nobody ]] || fail "no $data/alarm/nobody/ after the first start"
[[ $(stat -c %U "$data/nobody_tvnk.ini") == nobody ]] || fail "the settings file does not belong to nobody"
cmp -s "$data/tvnk.ini" "$stage/usr/share/pemika/tvnk.ini" || fail "the template was not copied whole"
pass "$data holds nobody_tvnk.ini and alarm/nobody/"
save_shot installed_first_start.png "$W"
exit_pemika

step "an alarm saved lands in the user's folder"
first_dir=$(settings_text "$data/nobody_tvnk.ini" | sed -n 's/^MemberDir=\([^,]*\),.*/\1/p')
[[ -n $first_dir && -d $data/movie/$first_dir ]] || fail "the user's folder has no first member folder"
write_silent_wav "$data/movie/$first_dir/chime.wav"
chown nobody:nogroup "$data/movie/$first_dir/chime.wav"
first_weekday=$(date -d "$(date +%Y-%m-01)" +%w)
stamp=$(date -d "$(date +%Y-%m-01) + $((16 - first_weekday)) days" +%Y%m%d)
start_pemika
wait_for 40 "the calendar window appearing again" shown "$title_pattern"
W=$(visible_window "$pid" "$title_pattern")
click_at "$W" 60 40 # CALENDAR
wait_for 5 "the month opening" size_is "$W" 634x294
click_at "$W" $((252 + 2 * 52 + 24)) $((72 + 2 * 32 + 10)) 2
wait_for 10 "the window \"Input Alarm\" appearing" shown '^Input Alarm$'
D=$(visible_window "$pid" '^Input Alarm$')
click_at "$D" $((336 + 32)) $((354 + 8)) # ADD
click_at "$D" $((336 + 32)) $((380 + 8)) # SAVE
wait_for 10 "the day file written by SAVE" exists "$data/alarm/nobody/sc_$stamp.txt"
grep -q 'chime.wav' "$data/alarm/nobody/sc_$stamp.txt" || fail "the saved day file holds no alarm for chime.wav"
pass "SAVE wrote $data/alarm/nobody/sc_$stamp.txt"
click_at "$D" $((567 + 32)) $((380 + 8))
wait_for 5 "the alarm dialog hiding" hidden '^Input Alarm$'
exit_pemika

step "pemika_config: start at login"
as_nobody "$stage/usr/bin/pemika_config" >"$work/config.log" 2>&1 &
pid=$!
remember "$pid"
wait_for 30 "the menu \"CONFIG\" appearing" shown '^CONFIG$'
M=$(visible_window "$pid" '^CONFIG$')
click_at "$M" 168 44
wait_for 10 "the basic settings page opening" shown '^基本設定$'
P=$(visible_window "$pid" '^基本設定$')
autostart=$home/.config/autostart/pemika.desktop
[[ -e $autostart ]] && fail "an autostart entry exists before the box was ticked"
sleep 0.4
click_at "$P" 16 305
wait_for 10 "the autostart entry being written" exists "$autostart"
save_shot installed_autostart_ticked.png "$P"
desktop-file-validate "$autostart" >"$work/validate.log" 2>&1 ||
    fail "desktop-file-validate refused the autostart entry: $(cat "$work/validate.log")"
exec_line=$(sed -n 's/^Exec=//p' "$autostart")
[[ $exec_line == "$stage/usr/bin/pemika" || $exec_line == "\"$stage/usr/bin/pemika\"" ]] ||
    fail "the autostart entry runs \"$exec_line\", not the staged $stage/usr/bin/pemika"
[[ $(stat -c %U "$autostart") == nobody ]] || fail "the autostart entry does not belong to nobody"
pass "ticking wrote $autostart (Exec=$exec_line), valid"
click_at "$P" 16 305
wait_for 10 "the autostart entry being removed" bash -c "[[ ! -e '$autostart' ]]"
click_at "$P" 16 305
wait_for 10 "the autostart entry being written again" exists "$autostart"
pass "unticking removes it, ticking again writes it"
kill -TERM "$pid"
wait_exit "$pid" 10 "pemika_config"

step "a settings file that cannot be written is named at the start"
chmod 0444 "$data/nobody_tvnk.ini"
start_pemika
wait_for 40 "the warning box \"Pemika\"" shown '^Pemika$'
B=$(visible_window "$pid" '^Pemika$')
save_shot installed_unwritable_warning.png "$B"
pass "the start warns about the settings file it cannot write"
kill -TERM "$pid"
wait_exit "$pid" 10 "pemika"

step "nothing under the staging root changed"
snapshot >"$work/stage.after"
diff "$work/stage.before" "$work/stage.after" >"$work/stage.diff" || fail "the staging root changed: $(head -20 "$work/stage.diff")"
pass "the staging root is as the package left it"
echo "all checks passed"
