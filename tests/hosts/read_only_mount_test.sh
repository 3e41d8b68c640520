#!/bin/sh
# A board on a file system mounted read-only: twincatch-check says so of each file the door
# writes, with the advice to mount it for writing, and the door stops as the check says it will.
# Mounted for writing again as advised (mount -o remount,rw), the check finds nothing and the door
# records the caller. The mount lives in a mount namespace of the test's own: needs root.
. "$(dirname "$0")/lib.sh"
need_vars TWINCATCH_SOURCE_DIR TWINCATCH_BINARY TWINCATCH_CHECK
if [ "${1:-}" != inside ]; then
  if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
    echo "$test_name: skipped: not root, or no mount namespace can be made here"
    exit 77
  fi
  exec unshare -m sh "$0" inside
fi

scratch_dir
board=$SCRATCH/board
mkdir "$board"
mount -t tmpfs -o size=1m tmpfs "$board" || fail "cannot mount a tmpfs on $board"
trap 'cd /; umount "$board" 2>/dev/null; rm -rf "$SCRATCH"' EXIT
cp "$TWINCATCH_SOURCE_DIR/testdata/check/clean/"* "$board/"
mount -o remount,ro "$board" || fail "cannot mount $board read-only"
cd "$board" || fail "no $board"

out=$("$TWINCATCH_CHECK" door.cfg 2>&1)
for role in "the register" "the catch log" "the notice file (entry 2)" "the lockout list (entry 3)"
do
  printf '%s\n' "$out" | grep -F "$role" | grep -F "read-only file system" |
    grep -qF -- "-- mount the file system for writing" ||
    fail "$role: not said to be on a read-only file system, with the advice to mount it for writing:
$out"
done
said=$("$TWINCATCH_BINARY" door.cfg 2>&1)
printf '%s\n' "$said" | grep -q "Permission denied" ||
  fail "on the read-only board the door did not stop with Permission denied: $said"

# The advice, as a sysop on Linux takes it.
mount -o remount,rw "$board" || fail "mount -o remount,rw $board failed"
out=$("$TWINCATCH_CHECK" door.cfg 2>&1)
printf '%s\n' "$out" | grep -q "read-only" && fail "still read-only after the remount: $out"
printf '%s\n' "$out" | grep -qF 'home phone "214-555-0134" is a new user' ||
  fail "after the remount the check does not see a new user: $out"
"$TWINCATCH_BINARY" door.cfg >/dev/null 2>"$SCRATCH/door.err" ||
  fail "the door ended with status $?: $(cat "$SCRATCH/door.err")"
[ ! -s "$SCRATCH/door.err" ] || fail "the door said on standard error: $(cat "$SCRATCH/door.err")"
grep -q "^214-555-0134 JANE ROE" numbers.dat || fail "no new user's record: $(cat numbers.dat)"
echo "$test_name: passed"
