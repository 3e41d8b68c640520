#!/usr/bin/env bash
# Two new accounts with one phone at the same moment, on Windows: the Windows door under wine,
# eight nodes whose new users share a phone started together, round after round. Each round must
# leave one new-user record for the phone and seven catches, and no run may end in Permission
# denied.
#
#   register_race_test.sh WINDOWS_DOOR WINE PREFIX TESTDATA [ROUNDS]
set -euo pipefail
door=$1 wine=$2 prefix=$3 testdata=$4 rounds=${5:-100}
at_once=8 phone=555-777-0001
. "$(dirname "$0")/lib.sh"
wine_environment "$prefix"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/twincatch-race.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Node n's drop file and configuration in NODE: its own caller, the shared phone.
prepare() {
  local node=$1 n=$2
  caller_drop_file "CALLER $n" "CITY $n" "$phone" "A$n" <"$testdata/door/DOOR.SYS" >"$node/D$n.SYS"
  door_configuration "D$n.SYS" "N$n.TXT" L.TXT N >"$node/C$n.CFG"
}

twice=0 let_through=0 collided=0 others=0
for round in $(seq 1 "$rounds"); do
  node=$scratch/round$round
  mkdir -p "$node"
  printf '111-111-1111 EARLIER CALLER of TULSA, OK at 09:30 on 02-14\r\n' >"$node/numbers.dat"
  for n in $(seq 1 "$at_once"); do prepare "$node" "$n"; done
  for n in $(seq 1 "$at_once"); do
    (cd "$node" && exec "$wine" "$door" "C$n.CFG" </dev/null >"$node/out$n" 2>"$node/err$n") &
  done
  wait
  new=0 caught=0
  for n in $(seq 1 "$at_once"); do
    out=$(tr -d '\r' <"$node/out$n" | sed 's/ at address [0-9A-F]\{4\}:[0-9A-F]\{4\}//')
    if [ "$out" = $'\n'"CALLER $n is a legitmate new user.  Adding to phone # to NUMBERS.DAT." ]; then
      new=$((new + 1))
    elif [ "$out" = $'\n'"CALLER $n already has an account!!!!!  Adding record to CAUGHT.LOG." ]; then
      caught=$((caught + 1))
    elif grep -q 'Permission denied' "$node/out$n"; then
      collided=$((collided + 1))
      fail "round $round: run $n ended in Permission denied"
    else
      others=$((others + 1))
      fail "round $round: run $n printed: $(tr '\r\n' '  ' <"$node/out$n")"
    fi
  done
  records=$(grep -c "^$phone " "$node/numbers.dat" || true)
  catches=0
  [ -f "$node/caught.log" ] && catches=$(grep -c "using $phone got caught" "$node/caught.log" || true)
  [ "$records" -gt 1 ] && twice=$((twice + 1))
  [ "$new" -gt 1 ] && let_through=$((let_through + new - 1))
  [ "$records" -eq 1 ] || fail "round $round: $records new-user records for $phone"
  [ "$new" -eq 1 ] && [ "$caught" -eq $((at_once - 1)) ] ||
    fail "round $round: $new new users and $caught caught"
  [ "$catches" -eq $((at_once - 1)) ] || fail "round $round: $catches catch records in CAUGHT.LOG"
  rm -rf "$node"
done
echo "$rounds rounds of $at_once new users with one phone started together: $twice rounds with" \
  "more than one new-user record, $let_through callers let through, $collided runs ended in" \
  "Permission denied, $others otherwise"
if [ "$failures" -eq 0 ]; then echo "1 passed, 0 failed"; else echo "0 passed, 1 failed ($failures problems)"; exit 1; fi
