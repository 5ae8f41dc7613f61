#!/usr/bin/env bash
# End-to-end run of the CalDAV accounts against a real server and a real secret store: radicale on
# the loopback with its own storage and user, gnome-keyring unlocked on a private session bus. A
# second, independent client plays the phone: it makes a timed, a daily and a weekly event in the
# subscribed calendar. `pemika_config --sync` turns them into alarm files of the calendar's own
# folder, the calendar rings the timed one at its minute, the phone moves one event and deletes
# another and the next sync follows; the phone reads Pemika's alarms in the published calendar;
# a sync with nothing changed sends no PUT and no DELETE (radicale's log tells).
#
# usage: run_caldav.sh PEMIKA RECORDER STORE-SECRET SCREENSHOT-TOOL OUTPUT-FOLDER
set -euo pipefail

source "$(dirname "$0")/lib.sh"
e2e_args "PEMIKA RECORDER STORE-SECRET SCREENSHOT-TOOL OUTPUT-FOLDER" "$@"
require_tools Xvfb trayer xdotool iconv dbus-daemon pulseaudio pactl radicale gnome-keyring-daemon /usr/bin/python3
e2e_begin pemika-caldav
trap 'fail "line $LINENO: \"$BASH_COMMAND\" failed"' ERR
phone_script=$(dirname "$0")/caldav_phone.py
on_failure() { "$shot_tool" "$out_dir/caldav_failure.png" >/dev/null 2>&1 || true; }

step "a CalDAV server and a secret store of the test's own"
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
server=http://127.0.0.1:$port/
password='pass word ü'
mkdir -p "$work/radicale"
printf 'alice:%s\n' "$password" >"$work/radicale/users"
cat >"$work/radicale/config" <<CONF
[server]
hosts = 127.0.0.1:$port
[auth]
type = htpasswd
htpasswd_filename = $work/radicale/users
htpasswd_encryption = plain
[storage]
filesystem_folder = $work/radicale/storage
[rights]
type = owner_only
[logging]
level = info
mask_passwords = True
CONF
radicale --config "$work/radicale/config" >"$work/radicale.log" 2>&1 &
remember $!
phone() { /usr/bin/python3 "$phone_script" "$server" alice "$password" "$@"; }
wait_for 20 "radicale taking the phone's requests" phone calendars 仕事 Pemika
work_url=$(phone url 仕事)
publish_url=$(phone url Pemika)
pass "radicale on port $port: 仕事 at $work_url, Pemika at $publish_url"

start_display
trayer --edge top --align right --widthtype request --height 24 >"$work/trayer.log" 2>&1 &
remember $!
timeout 20 xdotool search --sync --onlyvisible --class trayer >/dev/null || fail "trayer's panel did not appear"
# One private bus for the secret store and the notification recorder, with a home of its own.
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME"
# The alarm plays as on a desktop: a sound server with a sink of its own.
export PULSE_COOKIE=$work/pulse-cookie
pulseaudio -n --daemonize=no --exit-idle-time=-1 -L "module-null-sink sink_name=nullsink" \
    -L "module-native-protocol-unix auth-anonymous=1" >"$work/pulseaudio.log" 2>&1 &
remember $!
wait_for 20 "the sound server answering" pactl info
start_session_bus
# --unlock reads the login keyring's password on standard input and makes the keyring with it.
printf 'keyring password' | gnome-keyring-daemon --foreground --unlock --components=secrets \
    >"$work/keyring.log" 2>&1 &
remember $!
start_recorder

prog=$work/program
make_program_folder "$prog"
LC_ALL=C sed -i 's/^SplashSV=.*/SplashSV=0\r/' "$prog/tvnk.ini"
first_dir=$(settings_text "$prog/tvnk.ini" | sed -n 's/^MemberDir=\([^,]*\),.*/\1/p')
[[ -n $first_dir ]] || fail "the template names no member folder"
write_silent_wav "$prog/movie/$first_dir/chime.wav"
alarms=$prog/alarm/$user
mkdir -p "$alarms"
# The user's own alarms, which are published: one every day and one on tomorrow's date.
tomorrow=$(date -d tomorrow +%Y%m%d)
printf '";"\r\n"07:00@n起床@n%s\\chime.wav"\r\n' "$first_dir" | iconv -f UTF-8 -t CP932 >"$alarms/everyday.txt"
printf '";2"\r\n"12:00@n昼食会@n%s\\chime.wav"\r\n' "$first_dir" |
    iconv -f UTF-8 -t CP932 >"$alarms/sc_$tomorrow.txt"

step "the account editor's connection test lists the account's calendars"
"$prog/pemika_config" >"$work/config.log" 2>&1 &
cpid=$!
remember $cpid
config_window() { { xdotool search --all --onlyvisible --pid "$cpid" --name "$1" 2>/dev/null || true; } | head -n 1; }
wait_for 30 "the menu \"CONFIG\"" bash -c "[[ -n \$(xdotool search --all --onlyvisible --pid $cpid --name '^CONFIG\$' 2>/dev/null) ]]"
xdotool mousemove --window "$(config_window '^CONFIG$')" 168 128 click 1 # "その他の設定"
wait_for 10 "the utility page" bash -c "[[ -n \$(xdotool search --all --onlyvisible --pid $cpid --name '^その他の設定\$' 2>/dev/null) ]]"
xdotool mousemove --window "$(config_window '^その他の設定$')" 108 488 click 1 # "カレンダーの同期"
wait_for 10 "the sync window" bash -c "[[ -n \$(xdotool search --all --onlyvisible --pid $cpid --name '^カレンダーの同期\$' 2>/dev/null) ]]"
xdotool mousemove --window "$(config_window '^カレンダーの同期$')" 492 30 click 1 # "追加"
wait_for 10 "the account editor" bash -c "[[ -n \$(xdotool search --all --onlyvisible --pid $cpid --name '^カレンダーのアカウント\$' 2>/dev/null) ]]"
E=$(config_window '^カレンダーのアカウント$')
timeout 10 xdotool windowfocus --sync "$E" || fail "the account editor did not take the keyboard focus"
click_at "$E" 300 21 # the server's URL
xdotool type --delay 20 "$server"
click_at "$E" 300 49
xdotool type --delay 20 alice
click_at "$E" 300 77
xdotool type --delay 20 "$password"
click_at "$E" 50 105 # "接続テスト"
sleep 3
save_shot caldav_account_test.png "$E"
kill "$cpid"
wait_exit "$cpid" 10 "pemika_config"

step "an account whose password is in the secret store, not in the settings file"
"$prog/pemika_config" --sync >"$work/sync0.out" 2>&1 || fail "--sync without an account failed: $(cat "$work/sync0.out")"
settings=$prog/${user}_tvnk.ini
[[ -f $settings ]] || fail "no $settings after the first --sync"
id=e2e0ca1d
{
    printf '[CALDAV]\r\nAccounts=1\r\nAccount1Id=%s\r\nAccount1Server=%s\r\nAccount1User=alice\r\n' "$id" "$server"
    printf 'Account1Publish=%s\r\nAccount1PublishName=Pemika\r\nAccount1Calendars=1\r\n' "$publish_url"
    printf 'Account1Calendar1Url=%s\r\nAccount1Calendar1Name=仕事\r\nAccount1Calendar1Media=%s\\chime.wav\r\n' \
        "$work_url" "$first_dir"
} | iconv -f UTF-8 -t CP932 >>"$settings"
printf '%s\n' "$password" | "$store_secret" "alice@$server#$id" || fail "the secret store refused the password"
! grep -rqF "$password" "$prog" || fail "the password is in a file of the program folder"
pass "account $id; the password only in the store"

# The timed event at the next minute at least 80 s away: the syncs and a start fit before it.
now=$(date +%s)
alarm_s=$(((now / 60 + 1) * 60))
((alarm_s - now >= 80)) || alarm_s=$((alarm_s + 60))
at=$(date -d "@$alarm_s" +%H:%M)
today=$(date -d "@$alarm_s" +%Y%m%d)
phone add 仕事 "$(date -d "@$alarm_s" +%Y%m%dT%H%M)"
pass "the phone made a timed event at $at, a daily and a weekly one"

step "pemika_config --sync: the events become alarms in the calendar's own folder"
"$prog/pemika_config" --sync >"$work/sync1.out" 2>"$work/sync1.err" ||
    fail "--sync failed: $(cat "$work/sync1.out" "$work/sync1.err")"
(($(wc -l <"$work/sync1.out") == 2)) || fail "--sync printed, for two calendars: $(cat "$work/sync1.out")"
pass "$(tr '\n' '/' <"$work/sync1.out")"
# The alarm files are CP932: look for the text's bytes.
sjis() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }
calendar_dir=$(dirname "$(grep -rlF "$(sjis 歯医者の予約)" "$alarms/caldav" | head -n 1)")
[[ -d $calendar_dir && $calendar_dir != . ]] || fail "no alarm file holds the timed event: $(ls -R "$alarms")"
record() { iconv -f CP932 -t UTF-8 "$calendar_dir/$1" | tr -d '\r'; }
record "sc_$today.txt" | grep -qxF "\"$at@n歯医者の予約@n$first_dir\\chime.wav\"" ||
    fail "sc_$today.txt: $(record "sc_$today.txt")"
record everyday.txt | grep -qxF "\"07:30@n朝の体操@n$first_dir\\chime.wav\"" || fail "everyday.txt: $(record everyday.txt)"
weekday=$(date -d "@$alarm_s" +%w)
record "week$weekday.txt" | grep -qxF "\"10:00@n週次ミーティング@n$first_dir\\chime.wav\"" ||
    fail "week$weekday.txt: $(record "week$weekday.txt")"
[[ $(iconv -f CP932 -t UTF-8 "$alarms/everyday.txt" | tr -d '\r') == *起床* ]] || fail "the user's own every-day file changed"
pass "sc_$today.txt, everyday.txt and week$weekday.txt of $(basename "$calendar_dir")"

step "the phone reads Pemika's alarms in the published calendar"
phone read Pemika >"$work/published"
start_day=$(date +%Y%m%d)
grep -qxF "起床|${start_day}T0700|FREQ=DAILY" "$work/published" || fail "published: $(cat "$work/published")"
grep -qxF "昼食会|${tomorrow}T1200|" "$work/published" || fail "published: $(cat "$work/published")"
! grep -q 歯医者 "$work/published" || fail "a subscribed event came back in the published calendar"
pass "$(grep -c . "$work/published") events, 起床 daily at 07:00 and 昼食会 tomorrow at 12:00"

step "the calendar rings the server's timed event at its minute"
start_in_tray "$prog" 30
in_tray=$(date +%s)
((in_tray < alarm_s)) || fail "the test was too slow: the calendar went into the tray $((in_tray - alarm_s)) s after the alarm's minute"
pass "in the tray $((alarm_s - in_tray)) s before the alarm"
# Up to 20 s past the minute; the minute itself may be two minutes away.
wait_for $((alarm_s - in_tray + 20)) "a notification for the $at alarm" bash -c "[[ -s '$work/notifications' ]]"
line=$(head -n 1 "$work/notifications")
[[ $line == *"|$at  歯医者の予約|pemika" ]] || fail "the notification reads \"$line\""
rang=$(date +%s)
((rang - alarm_s < 10)) || fail "rang $((rang - alarm_s)) s after its minute"
pass "rang: $line"

step "the phone moves the daily event and deletes the weekly one; the next sync follows"
phone change 仕事
"$prog/pemika_config" --sync >"$work/sync2.out" 2>"$work/sync2.err" ||
    fail "--sync failed: $(cat "$work/sync2.out" "$work/sync2.err")"
record everyday.txt | grep -qxF "\"07:45@n朝の体操@n$first_dir\\chime.wav\"" || fail "everyday.txt: $(record everyday.txt)"
! record everyday.txt | grep -q 07:30 || fail "the old time stayed: $(record everyday.txt)"
! { [[ -f $calendar_dir/week$weekday.txt ]] && record "week$weekday.txt" | grep -q 週次; } ||
    fail "the deleted weekly event still rings: $(record "week$weekday.txt")"
pass "moved to 07:45, the weekly event gone"

step "a sync with nothing changed sends no PUT and no DELETE"
# The calendar syncs on its own too (after its start, after the alarm's minute was written): let
# it settle first.
sleep 7
before=$(grep -cE "(PUT|DELETE) request for" "$work/radicale.log" || true)
"$prog/pemika_config" --sync >"$work/sync3.out" 2>"$work/sync3.err" ||
    fail "--sync failed: $(cat "$work/sync3.out" "$work/sync3.err")"
after=$(grep -cE "(PUT|DELETE) request for" "$work/radicale.log" || true)
((after == before)) || fail "$((after - before)) PUT or DELETE requests: $(grep -E '(PUT|DELETE) request for' "$work/radicale.log" | tail -n 5)"
pass "no PUT and no DELETE ($(grep -cE "request for" "$work/radicale.log") requests in all): $(tr '\n' '/' <"$work/sync3.out")"

step "a wrong password: a clear message, nothing written"
printf 'wrong\n' | "$store_secret" "alice@$server#$id"
stamp_before=$(find "$alarms/caldav" -type f -printf '%p %T@ %s\n' | sort)
rc=0
"$prog/pemika_config" --sync >"$work/sync4.out" 2>"$work/sync4.err" || rc=$?
((rc == 1)) || fail "--sync with a wrong password exited $rc: $(cat "$work/sync4.out" "$work/sync4.err")"
grep -q "alice" "$work/sync4.out" || fail "the failure names no account: $(cat "$work/sync4.out")"
! grep -rqF wrong "$work/sync4.out" "$work/sync4.err" || fail "the password was printed"
stamp_after=$(find "$alarms/caldav" -type f -printf '%p %T@ %s\n' | sort)
[[ $stamp_after == "$stamp_before" ]] ||
    fail "files changed on a failed sync: $(diff <(echo "$stamp_before") <(echo "$stamp_after") || true)"
pass "$(head -n 1 "$work/sync4.out")"

step "the running calendar says the failing account once"
said() { grep -c "カレンダーの同期 (alice@127.0.0.1) ができませんでした" "$work/pemika.log" || true; }
# A save in the alarm folder publishes a few seconds later; twice, and the failure is said once.
save_tomorrow() {
    printf '";2"\r\n"%s@n昼食会@n%s\\chime.wav"\r\n' "$1" "$first_dir" |
        iconv -f UTF-8 -t CP932 >"$alarms/sc_$tomorrow.txt.new"
    mv "$alarms/sc_$tomorrow.txt.new" "$alarms/sc_$tomorrow.txt"
}
propfinds() { grep -c 'PROPFIND request' "$work/radicale.log" || true; }
save_tomorrow 12:30
wait_for 30 "the calendar saying the failure" bash -c "(( \$(grep -c 'カレンダーの同期 (alice@127.0.0.1) ができませんでした' '$work/pemika.log') >= 1 ))"
requests=$(propfinds)
save_tomorrow 12:45
wait_for 30 "the calendar's sync after the second save" bash -c "(( \$(grep -c 'PROPFIND request' '$work/radicale.log') > $requests ))"
# Its failure takes a second per refused login.
sleep 5
(($(said) == 1)) || fail "the failure was said $(said) times: $(grep 同期 "$work/pemika.log" || true)"
running "$pid" || fail "pemika ended"
pass "$(grep -m 1 "カレンダーの同期" "$work/pemika.log")"
kill "$pid"
wait_exit "$pid" 10 "pemika ending"
echo "all checks passed"
