#!/usr/bin/env bash
# pemika_wake run as the account nobody, as a user runs it: a copy given cap_wake_alarm sets the
# kernel's wake-up alarm (clock 8, CLOCK_REALTIME_ALARM) the lead before each target it is told,
# and a copy without it says why it cannot.
set -euo pipefail
helper=${1:?usage: run_wake_helper.sh <pemika_wake>}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$helper" "$work/with"
cp "$helper" "$work/without"
chmod 755 "$work/with" "$work/without"
setcap cap_wake_alarm+ep "$work/with"

fail() { echo "FAIL: $*"; exit 1; }
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }

# Without the capability: the reason, and an end.
reason=$(as_nobody "$work/without" </dev/null || true)
[[ $reason == "ERROR no permission to wake the computer"* ]] || fail "without the capability: '$reason'"
echo "without the capability: $reason"

coproc WAKE { exec setpriv --reuid=nobody --regid=nogroup --clear-groups "$work/with" --lead 90; }
pid=$WAKE_PID
to=${WAKE[1]} from=${WAKE[0]}
read -r -t 5 -u "$from" greeting || fail "no greeting"
[[ $greeting == READY ]] || fail "greeting '$greeting'"

# The timer's descriptor: the one whose fdinfo names a clock.
timer_info() {
  local info
  for info in /proc/"$pid"/fdinfo/*; do
    grep -q '^clockid:' "$info" 2>/dev/null && { cat "$info"; return; }
  done
  fail "no timer descriptor"
}

# Sends one request and checks that the timer goes off `lead` before `target` (its remaining time,
# it_value, read back against the clock).
arm_and_check() {
  local target=$1 answer info clock remaining expected
  echo "ARM $target" >&"$to"
  read -r -t 5 -u "$from" answer || fail "no answer to ARM $target"
  [[ $answer == OK ]] || fail "ARM $target: '$answer'"
  info=$(timer_info)
  clock=$(sed -n 's/^clockid: *//p' <<<"$info")
  [[ $clock == 8 ]] || fail "clock $clock, not CLOCK_REALTIME_ALARM"
  remaining=$(sed -n 's/^it_value: (\([0-9]*\),.*/\1/p' <<<"$info")
  expected=$((target - 90 - $(date +%s)))
  ((remaining >= expected - 2 && remaining <= expected + 1)) ||
    fail "armed $remaining s ahead, expected $expected s (target $target, lead 90)"
  echo "ARM $target: clock $clock, goes off in $remaining s"
}

now=$(date +%s)
arm_and_check $((now + 3600))
arm_and_check $((now + 2 * 86400 + 120)) # a changed target replaces the first

echo "DISARM" >&"$to"
read -r -t 5 -u "$from" answer || fail "no answer to DISARM"
[[ $answer == OK ]] || fail "DISARM: '$answer'"
# (fdinfo keeps showing a stopped alarm timer's last expiry, so the stop itself is not read back.)

echo "ARM soon" >&"$to"
read -r -t 5 -u "$from" answer || fail "no answer to a bad request"
[[ $answer == ERROR* ]] || fail "bad request answered '$answer'"

# It ends when its input closes, as when the calendar ends.
eval "exec $to>&-"
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$pid" 2>/dev/null || fail "still running after its input closed"
echo "ends when its input closes"
