#!/usr/bin/env bash
# Many nodes at once on Windows: the Windows door under wine, run by several processes at a time
# on one shared node folder, as a multi-node board runs it at every logon. Each run has its own
# DOOR.SYS, configuration and notice; all share NUMBERS.DAT, CAUGHT.LOG and the lockout list.
# Round one: every run prints its outcome (a run waits out another node's hold, so none ends in
# Permission denied), and the shared files hold exactly the records of the runs, each line
# whole. Round two kills runs at random moments: the shared files still hold only whole
# records of runs, none twice, and a run after them works.
#
#   many_nodes_test.sh WINDOWS_DOOR WINE PREFIX TESTDATA
set -euo pipefail
door=$1 wine=$2 prefix=$3 testdata=$4
at_once=8 runs=200 killed_runs=64 phones=80
. "$(dirname "$0")/lib.sh"
wine_environment "$prefix"
node=$(mktemp -d "${TMPDIR:-/tmp}/twincatch-nodes.XXXXXX")
trap 'rm -rf "$node"' EXIT
mkdir -p "$node/runs"
: >"$node/numbers.dat"
RANDOM=20011207

# Run n: its phone, drawn so that many calls repeat an earlier one; lockout on every third.
declare -a phone_of
prepare() {
  local n=$1
  phone_of[$n]=$(printf '555-010-%04d' $((RANDOM % phones)))
  caller_drop_file "CALLER $n" "CITY $n" "${phone_of[$n]}" "A$n" <"$testdata/door/DOOR.SYS" \
    >"$node/runs/D$n.SYS"
  local flag=N
  [ $((n % 3)) -eq 0 ] && flag=Y
  door_configuration "runs\\D$n.SYS" "runs\\N$n.TXT" LOCKOUT.TXT "$flag" >"$node/runs/C$n.CFG"
}
start_run() {
  local n=$1
  (cd "$node" && exec "$wine" "$door" "runs\\C$n.CFG" </dev/null >"$node/runs/out$n" 2>"$node/runs/err$n") &
  pid_of[$n]=$!
}
declare -a pid_of

outcome() {  # the run's standard output, as one of its possible ends
  local n=$1 out
  out=$(tr -d '\r' <"$node/runs/out$n" | sed 's/ at address [0-9A-F]\{4\}:[0-9A-F]\{4\}//')
  local new=$'\n'"CALLER $n is a legitmate new user.  Adding to phone # to NUMBERS.DAT."
  local caught=$'\n'"CALLER $n already has an account!!!!!  Adding record to CAUGHT.LOG."
  if [ $((n % 3)) -eq 0 ]; then
    caught+=$'\n\a\a\a\a\a\n\x1e\n'"Lockout mode selected.  Adding CALLER $n to LOCKOUT.TXT."
  fi
  if [ "$out" = "$new" ]; then echo new
  elif [ "$out" = "$caught" ]; then echo caught
  else echo other
  fi
}

# Every line of a shared file ends with CR LF: no torn record.
whole_lines() {
  local file=$1
  [ -s "$file" ] || return 0
  [ "$(tail -c 2 "$file" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "$(basename "$file") ends in a torn line"
}
# The names of the runs that each record of the shared files names, checked for their form.
records_of() {  # records_of numbers|caught: "n" per line
  local kind=$1
  if [ "$kind" = numbers ]; then
    tr -d '\r' <"$node/numbers.dat" | awk '{
      if (match($0, /^555-010-[0-9][0-9][0-9][0-9] CALLER [0-9]+ of CITY [0-9]+ at [0-9][0-9]:[0-9][0-9] on [0-9][0-9]-[0-9][0-9]$/)) {
        split($0, f, " "); print f[3] " " f[1] } else print "BAD " $0 }'
  else
    [ -f "$node/caught.log" ] || return 0
    tr -d '\r' <"$node/caught.log" | awk '{
      if (match($0, /^CALLER [0-9]+ a\.k\.a\., A[0-9]+ using 555-010-[0-9][0-9][0-9][0-9] got caught on [0-9][0-9]-[0-9][0-9] at [0-9][0-9]:[0-9][0-9]$/)) {
        split($0, f, " "); print f[2] " " f[6] } else print "BAD " $0 }'
  fi
}

check_shared() {  # check_shared ROUND: every record a whole record of a run, none twice
  local round=$1
  whole_lines "$node/numbers.dat"
  whole_lines "$node/caught.log"
  whole_lines "$node/LOCKOUT.TXT"
  local kind line n phone
  for kind in numbers caught; do
    while read -r n phone; do
      if [ "$n" = BAD ]; then fail "$round: $kind holds a line that is no run's record: $phone"; continue; fi
      [ "$phone" = "${phone_of[$n]:-}" ] || fail "$round: $kind record of run $n has phone $phone"
    done < <(records_of "$kind")
    local twice
    twice=$(records_of "$kind" | awk '$1 != "BAD" {print $1}' | sort | uniq -d)
    [ -z "$twice" ] || fail "$round: $kind records a run twice: $twice"
  done
  if [ -f "$node/LOCKOUT.TXT" ]; then
    local lines
    lines=$(wc -l <"$node/LOCKOUT.TXT")
    [ $((lines % 2)) -eq 0 ] || fail "$round: the lockout list holds half a lockout"
    tr -d '\r' <"$node/LOCKOUT.TXT" | paste - - | while IFS=$'\t' read -r name alias; do
      [ "A${name#CALLER }" = "$alias" ] || echo "bad"
    done | grep -q bad && fail "$round: the lockout list holds lines that are no run's lockout"
  fi
  return 0
}

# --- round one: all runs complete ---------------------------------------------------------
for n in $(seq 1 "$runs"); do prepare "$n"; done
running=0
for n in $(seq 1 "$runs"); do
  start_run "$n"
  running=$((running + 1))
  if [ "$running" -ge "$at_once" ]; then wait -n || true; running=$((running - 1)); fi
done
wait
new=0 caught=0 collided=0
declare -A expected_new expected_caught
for n in $(seq 1 "$runs"); do
  case $(outcome "$n") in
    new) new=$((new + 1)); expected_new[$n]=1 ;;
    caught) caught=$((caught + 1)); expected_caught[$n]=1 ;;
    *)
      grep -q 'Permission denied' "$node/runs/out$n" && collided=$((collided + 1))
      fail "run $n ended otherwise: $(tr '\r\n' '  ' <"$node/runs/out$n")"
      ;;
  esac
done
check_shared "round one"
# Exactly the runs' records: each new user recorded, each catch logged, and nothing else.
recorded=$(records_of numbers | awk '{print $1}' | sort -n | tr '\n' ' ')
want=$(printf '%s\n' "${!expected_new[@]}" | sort -n | tr '\n' ' ')
[ "$recorded" = "$want" ] || fail "NUMBERS.DAT records runs [$recorded], the new users were [$want]"
logged=$(records_of caught | awk '{print $1}' | sort -n | tr '\n' ' ')
want=$(printf '%s\n' "${!expected_caught[@]}" | sort -n | tr '\n' ' ')
[ "$logged" = "$want" ] || fail "CAUGHT.LOG logs runs [$logged], the caught were [$want]"
echo "round one: $runs runs, $at_once at a time: $new new users, $caught caught, $collided Permission denied"

# --- round two: runs killed midway ---------------------------------------------------------
first=$((runs + 1)) last=$((runs + killed_runs))
for n in $(seq "$first" "$last"); do prepare "$n"; done
for n in $(seq "$first" "$last"); do
  start_run "$n"
  if [ $((n % at_once)) -eq 0 ] || [ "$n" -eq "$last" ]; then
    sleep "0.$((RANDOM % 4))$((RANDOM % 10))"
    for m in $(seq $((n - at_once + 1)) "$n"); do
      [ "$m" -ge "$first" ] && [ $((RANDOM % 2)) -eq 0 ] && kill -9 "${pid_of[$m]}" 2>/dev/null || true
    done
    { wait || true; } 2>/dev/null
  fi
done
check_shared "round two"
cut_short=0
for n in $(seq "$first" "$last"); do [ "$(outcome "$n")" = other ] && cut_short=$((cut_short + 1)); done
# A run after the killed ones is not kept out by anything they left behind.
n=$((last + 1))
prepare "$n"
start_run "$n"
wait "${pid_of[$n]}" || true
[ "$(outcome "$n")" != other ] || fail "the run after the killed ones ended otherwise: $(tr '\r\n' '  ' <"$node/runs/out$n")"
check_shared "after round two"
echo "round two: $killed_runs runs killed at random moments, $cut_short of them before their outcome; the run after them: $(outcome "$n")"
if [ "$failures" -eq 0 ]; then echo "1 passed, 0 failed"; else echo "0 passed, 1 failed ($failures problems)"; exit 1; fi
