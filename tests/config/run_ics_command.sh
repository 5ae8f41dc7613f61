#!/usr/bin/env bash
# End-to-end run of pemika_config's iCalendar command-line forms on a copy of the built program
# folder: no display, one line per event on standard output, exit codes, and the alarm files.
#
# usage: run_ics_command.sh PEMIKA_CONFIG FIXTURES-FOLDER
set -euo pipefail

if (($# != 2)); then
    echo "usage: $0 PEMIKA_CONFIG FIXTURES-FOLDER" >&2
    exit 2
fi
template=$(dirname "$(realpath "$1")")
fixtures=$(realpath "$2")
user=$(id -un)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
pass() { echo "ok: $*"; }

prog=$work/program
cp -a "$template" "$prog"
rm -rf "$prog/${user}_tvnk.ini" "$prog/alarm/$user" "$prog/BackupAlarm"
alarm=$prog/alarm/$user
# No display at all: the command-line forms must not need one. The alarms keep Tokyo's clock.
config() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM TZ=Asia/Tokyo "$prog/pemika_config" "$@"; }
# run NAME ARGS...: runs pemika_config, keeping its output in $work/NAME.out and .err; sets rc.
run() {
    local name=$1
    shift
    rc=0
    config "$@" >"$work/$name.out" 2>"$work/$name.err" || rc=$?
}
lines() { grep -c -- "$1" "$work/$2.out" || true; }
snapshot() { (cd "$alarm" && find . -type f -print0 | sort -z | xargs -0 -r md5sum); }

run help --help
((rc == 0)) || fail "--help exited with $rc"
grep -q -- '--export-ics FILE' "$work/help.out" && grep -q -- '--import-ics FILE' "$work/help.out" &&
    grep -q -- '--member NAME' "$work/help.out" && grep -q -- '--file MEDIA' "$work/help.out" ||
    fail "--help does not list the iCalendar forms: $(cat "$work/help.out")"
pass "--help lists --export-ics, --import-ics, --member and --file"

# The first run makes the user's files, as the window does; the fixture alarms go in then.
run empty --export-ics "$work/empty.ics"
((rc == 0)) || fail "the export of an empty folder exited with $rc: $(cat "$work/empty.err")"
[[ -d $alarm && -f $prog/${user}_tvnk.ini ]] || fail "the user's settings file and alarm folder were not made"
[[ ! -s $work/empty.out ]] || fail "an empty alarm folder printed: $(cat "$work/empty.out")"
grep -q '^BEGIN:VCALENDAR' "$work/empty.ics" || fail "the empty export is no calendar"
pass "an empty alarm folder exports an empty calendar and prints nothing"

cp "$fixtures"/alarms/* "$alarm/"
run export --export-ics "$work/alarms.ics"
((rc == 0)) || fail "--export-ics exited with $rc: $(cat "$work/export.err")"
n=$(wc -l <"$work/export.out")
((n == 10 && $(lines '^書き出しました: ' export) == 10)) || fail "the export printed $n lines: $(cat "$work/export.out")"
grep -q '^書き出しました: sc_20261224.txt 07:30@nおはよう～@nteam\\alarm1.wav$' "$work/export.out" ||
    fail "the export does not name the date alarm: $(cat "$work/export.out")"
grep -q 'RRULE:FREQ=WEEKLY;BYDAY=MO' "$work/alarms.ics" && grep -q 'TZID=Asia/Tokyo' "$work/alarms.ics" ||
    fail "the exported file lacks the weekday rule or the zone"
pass "--export-ics writes the calendar and prints one line per event"

rm -f "$alarm"/*
run import --import-ics "$work/alarms.ics"
((rc == 0)) || fail "--import-ics exited with $rc: $(cat "$work/import.err")"
(($(lines '^追加しました: ' import) == 10 && $(wc -l <"$work/import.out") == 10)) ||
    fail "the import printed: $(cat "$work/import.out")"
diff -r "$fixtures/alarms" "$alarm" >/dev/null || fail "the imported files differ from the exported ones: $(diff -r "$fixtures/alarms" "$alarm" | head)"
[[ -d $prog/BackupAlarm ]] || fail "no BackupAlarm folder was made"
pass "the export imported into an empty alarm folder gives the same files byte for byte"

# Events that name no file of their own cannot become alarms without the member's file: the
# command says so and imports none of the file, not even its events that could be imported.
before=$(snapshot)
backup=$(cd "$prog/BackupAlarm" && find . -type f -print0 | sort -z | xargs -0 -r md5sum)
run nomedia --import-ics "$fixtures/other_program.ics"
((rc != 0)) || fail "an import that needs a media file exited with 0: $(cat "$work/nomedia.out")"
grep -q -- '--member と --file で指定してください' "$work/nomedia.err" ||
    fail "the refusal does not ask for --member and --file: $(cat "$work/nomedia.err")"
(($(wc -l <"$work/nomedia.out") == 5)) && grep -q '「Stand-up」' "$work/nomedia.out" ||
    fail "the refusal does not print one line per event: $(cat "$work/nomedia.out")"
[[ $(snapshot) == "$before" ]] || fail "an import that needs a media file changed the alarm folder"
[[ $(cd "$prog/BackupAlarm" && find . -type f -print0 | sort -z | xargs -0 -r md5sum) == "$backup" ]] ||
    fail "an import that needs a media file replaced the backup"
pass "events without a media file and no --member/--file: exit code $rc, the events listed, nothing changed"

# A file of another program: the events without their own media play the chosen member's file.
printf 'RIFF' >"$prog/movie/team/alarm.wav"
before=$(snapshot)
run other --import-ics "$fixtures/other_program.ics" --member もも --file alarm.wav
((rc == 0)) || fail "the import of another program's file exited with $rc: $(cat "$work/other.err")"
grep -q '^スキップしました: 「大晦日」(20261231): 終日の予定はアラームにしません$' "$work/other.out" ||
    fail "the all-day event is not reported as skipped: $(cat "$work/other.out")"
# 08:30 in Berlin: 16:30 in Tokyo, 15:30 while Berlin keeps summer time, so dated alarms.
grep -q '^追加しました: sc_20[0-9]*\.txt 16:30@nStand-up@nteam\\alarm.wav$' "$work/other.out" &&
    grep -q '^追加しました: sc_20[0-9]*\.txt 15:30@nStand-up@nteam\\alarm.wav$' "$work/other.out" &&
    ! grep -q 'week[0-6].txt .*Stand-up' "$work/other.out" ||
    fail "the weekly rule in Berlin's time did not become dated alarms at 16:30 and 15:30: $(cat "$work/other.out")"
iconv -f CP932 -t UTF-8 "$alarm/everyday.txt" | grep -q '"09:00@nMedicine@nteam\\alarm.wav"' ||
    fail "the daily rule did not become an every-day alarm"
[[ $(cd "$prog/BackupAlarm" && find . -type f -print0 | sort -z | xargs -0 md5sum) == "$before" ]] ||
    fail "BackupAlarm does not hold the alarm folder as it was before the import"
pass "another program's file becomes alarms of the chosen member, the old folder backed up"

before=$(snapshot)
printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nDTSTART:20270101T090000\r\nEND:VCALENDAR\r\n' >"$work/bad.ics"
run bad --import-ics "$work/bad.ics" --member team --file alarm.wav
((rc != 0)) || fail "a malformed file was accepted"
grep -q 'bad.ics の 5 行目: 対応する BEGIN がありません' "$work/bad.err" ||
    fail "the refusal does not name the line: $(cat "$work/bad.err")"
[[ ! -s $work/bad.out && $(snapshot) == "$before" ]] || fail "a refused file changed the alarm folder or printed events"
pass "a malformed file is refused with exit code $rc, naming line 5, nothing changed"

run member --import-ics "$fixtures/other_program.ics" --member nobody --file alarm.wav
((rc != 0)) && grep -q 'メンバー「nobody」は設定にありません' "$work/member.err" ||
    fail "an unknown member gave exit code $rc: $(cat "$work/member.err")"
run both --import-ics "$work/alarms.ics" --export-ics "$work/x.ics"
((rc != 0)) && [[ -s $work/both.err ]] || fail "both forms at once gave exit code $rc"
[[ $(snapshot) == "$before" ]] || fail "a refused command changed the alarm folder"
pass "an unknown member and two forms at once are refused with the reason on standard error"
