#!/bin/sh
# twincatch-import on the user bases two running hosts wrote: what it would do, the records it
# writes, a second run that adds nothing, and the door then catching a second account of an
# imported phone on that host's own DOOR.SYS; user bases it cannot read, each refused with
# nothing written; and an import beside eight nodes running the door on the same folder.
#   import_test.sh [RUNNER...]
# The programs are $TWINCATCH_IMPORT and $TWINCATCH_BINARY (the door). With a RUNNER (the
# Windows build under wine) both are run through it, and their output, which ends with CR LF
# there, is read as LF lines.
. "$(dirname "$0")/lib.sh"
need_vars TWINCATCH_SOURCE_DIR TWINCATCH_IMPORT TWINCATCH_BINARY
RUNNER="$*"
test_name="import_test.sh${RUNNER:+ (through ${1##*/})}"
scratch_dir
testdata=$TWINCATCH_SOURCE_DIR/testdata
tab=$testdata/user-bases/synchronet-3.22-user.tab
lst=$testdata/user-bases/wwiv-5.9-user.lst

check_status() {
  [ "$status" -eq "$1" ] || fail "exit status $status, expected $1; standard error:
$(cat "$SCRATCH/err")
standard output:
$(cat "$SCRATCH/out")"
}
# check_out FILE EXPECTED: FILE holds these lines (LF).
check_out() {
  printf '%s\n' "$2" >"$SCRATCH/.expected"
  diff -u "$SCRATCH/.expected" "$1" >"$SCRATCH/.diff" || fail "$1 differs from what was expected:
$(cat "$SCRATCH/.diff")"
}

# A node of the door: configuration door.cfg, the drop file door.sys, lockout mode off.
node_folder() {
  mkdir -p "$1"
  printf 'door.sys\r\nnotice.txt\r\nlockout.lst\r\n\r\nN\r\n\r\n\r\n' >"$1/door.cfg"
}
# A host's DOOR.SYS with CR LF line ends, as twincatch-logon gives it to the door.
crlf_drop_file() {
  sed "s/\$/$CR/" "$1" >"$2"
}

# --- Synchronet 3.22a: user.tab --------------------------------------------------------------
# Carl Clone (user 3) is a second account of Alice's phone, deleted since; the sysop's
# placeholder phone is left out. The first-on times are UTC: this round's clock is UTC too.
board=$SCRATCH/synchronet
node_folder "$board"
: >"$board/numbers.dat"
run "$board" "$TWINCATCH_IMPORT" synchronet "$tab"
check_status 0
check_out "$SCRATCH/out" 'To add to numbers.dat (2 records):
  user 2: 214-555-0134 Alice Alpha of Dallas, Tx at 22:11 on 01-01
  user 4: 903-555-0177 Dana Delta of Tyler, Tx at 22:12 on 01-01
Skipped (2 accounts):
  user 1 Sysop: the phone "000-000-0000" is all one digit: a placeholder, not a caller'"'"'s own
  user 3 Carl Clone (deleted): shares 214-555-0134 with user 2, the oldest account with it, whose record catches it
Already sharing a phone (1 phone, 2 accounts), oldest first:
  214-555-0134:
    user 2 Alice Alpha, first on 01-01-2027 22:11
    user 3 Carl Clone (deleted), first on 01-01-2027 22:11
Nothing written: run again with --write to add the 2 records.'
check_empty "$board/numbers.dat"

run "$board" "$TWINCATCH_IMPORT" --write synchronet "$tab"
check_status 0
grep -qxF '2 records added to numbers.dat.' "$SCRATCH/out" || fail "no summary: $(cat "$SCRATCH/out")"
check_bytes "$board/numbers.dat" '%s\r\n' \
  '214-555-0134 Alice Alpha of Dallas, Tx at 22:11 on 01-01' \
  '903-555-0177 Dana Delta of Tyler, Tx at 22:12 on 01-01'
cp "$board/numbers.dat" "$SCRATCH/first-write"
# The record has the board's local time: six hours behind UTC, Alice's first call was at 16:11.
if [ -z "$RUNNER" ]; then
  TZ=CST6 run "$board" "$TWINCATCH_IMPORT" synchronet "$tab"
  grep -qxF '    user 2 Alice Alpha, first on 01-01-2027 16:11' "$SCRATCH/out" ||
    fail "TZ=CST6: $(cat "$SCRATCH/out")"
fi
run "$board" "$TWINCATCH_IMPORT" --write synchronet "$tab"
check_status 0
grep -qxF '  user 2 Alice Alpha: 214-555-0134 is already on file (numbers.dat line 1)' "$SCRATCH/out" ||
  fail "the second run does not say Alice is on file: $(cat "$SCRATCH/out")"
grep -qxF '0 records added to numbers.dat.' "$SCRATCH/out" || fail "second run: $(cat "$SCRATCH/out")"
cmp -s "$SCRATCH/first-write" "$board/numbers.dat" || fail "the second --write changed numbers.dat"

# Bob Bravo signs up with Alice's phone: the host's own DOOR.SYS, and the door catches him.
crlf_drop_file "$testdata/hosts/synchronet-3.22-running/DOOR.SYS" "$board/door.sys"
run "$board" "$TWINCATCH_BINARY" door.cfg
grep -q "^Bob Bravo a\.k\.a\., BobB using 214-555-0134 got caught on [0-9][0-9]-[0-9][0-9] at [0-9][0-9]:[0-9][0-9]$CR\$" \
  "$board/caught.log" || fail "the door did not catch Bob Bravo: $(show "$board/caught.log")
$(cat "$SCRATCH/out")"
cmp -s "$SCRATCH/first-write" "$board/numbers.dat" || fail "the catch changed numbers.dat"

# --- WWIV 5.9: user.lst ------------------------------------------------------------------------
# Users 2 to 8 share one phone and 10 and 11 another; WWIV keeps first-on dates without a time.
board=$SCRATCH/wwiv
node_folder "$board"
: >"$board/numbers.dat"
run "$board" "$TWINCATCH_IMPORT" --write wwiv "$lst"
check_status 0
sed -n '/^Already sharing/,$p' "$SCRATCH/out" >"$SCRATCH/twins"
check_out "$SCRATCH/twins" 'Already sharing a phone (2 phones, 9 accounts), oldest first:
  214-555-0134:
    user 2 Alice Able, first on 01-01-2027
    user 3 Bob Baker, first on 01-01-2027
    user 4 Bob Baker Two, first on 01-01-2027
    user 5 Bob Baker Three, first on 01-01-2027
    user 6 Bob Baker Four, first on 01-01-2027
    user 7 Carol Cee, first on 01-01-2027
    user 8 Eve Ill, first on 01-01-2027
  817-555-0111:
    user 10 Dave Dunn, first on 01-01-2027
    user 11 Erin Eve, first on 01-01-2027
12 records added to numbers.dat.'
check_bytes "$board/numbers.dat" '%s at 00:00 on 01-01\r\n' \
  '972-555-0100 Sam Sysop of Dallas, TX' '214-555-0134 Alice Able of Dallas, TX' \
  '469-555-0109 Evan Twin of Dallas, TX' '817-555-0111 Dave Dunn of Dallas, TX' \
  '903-555-0120 Frank Fox of Dallas, TX' '903-555-0121 Gina Gray of Dallas, TX' \
  '903-555-0122 Hank Hill of Dallas, TX' '903-555-0123 Ivan Ives of Dallas, TX' \
  '903-555-0127 Iris Ide of Dallas, TX' '903-555-0124 Jan Jones of Dallas, TX' \
  '903-555-0125 Kev Kerr of Dallas, TX' '903-555-0126 Larry Lane of Dallas, TX'
cp "$board/numbers.dat" "$SCRATCH/first-write"
run "$board" "$TWINCATCH_IMPORT" --write wwiv "$lst"
check_status 0
grep -qxF '0 records added to numbers.dat.' "$SCRATCH/out" || fail "second run: $(cat "$SCRATCH/out")"
cmp -s "$SCRATCH/first-write" "$board/numbers.dat" || fail "the second --write changed numbers.dat"
crlf_drop_file "$testdata/hosts/wwiv-5.9-running/door.sys" "$board/door.sys"
run "$board" "$TWINCATCH_BINARY" door.cfg
grep -q "^Bob Baker a\.k\.a\., BOBBY using 214-555-0134 got caught on [0-9][0-9]-[0-9][0-9] at [0-9][0-9]:[0-9][0-9]$CR\$" \
  "$board/caught.log" || fail "the door did not catch Bob Baker: $(show "$board/caught.log")"
# The checker finds nothing to say about the imported records.
if [ -n "${TWINCATCH_CHECK:-}" ]; then
  run "$board" "$TWINCATCH_CHECK" door.cfg
  check_status 0
  ! grep -q '^numbers\.dat' "$SCRATCH/out" ||
    fail "twincatch-check has findings about the register: $(cat "$SCRATCH/out")"
fi

# --- user bases it cannot read: the error, exit 2, the register untouched ----------------------
board=$SCRATCH/refused
mkdir -p "$board"
printf '214-555-0199 EARLIER CALLER of WACO, TX at 10:00 on 01-01\r\n' >"$board/numbers.dat"
cp "$board/numbers.dat" "$SCRATCH/before"
head -c 2500 "$tab" >"$board/cut.tab"
head -c 12388 "$lst" >"$board/cut.lst"
: >"$board/empty.lst"
while IFS='|' read -r kind file message; do
  run "$board" "$TWINCATCH_IMPORT" --write "$kind" "$file"
  check_status 2
  check_out "$SCRATCH/err" "twincatch-import: $file: $message; nothing written"
  cmp -s "$SCRATCH/before" "$board/numbers.dat" || fail "$kind $file: numbers.dat changed"
done <<EOF
synchronet|cut.tab|record 3 is cut short: it has no line end (the file is truncated)
wwiv|cut.lst|record 12 is cut short: 100 of its 1024 bytes (the file is truncated)
wwiv|$tab|record 0 is not all zero bytes, as the first record of a WWIV user.lst is: is it another host's user base?
synchronet|$lst|it holds NUL bytes, which a Synchronet user.tab (text lines) never does: is it another host's user base?
wwiv|empty.lst|it is empty: no account to read
EOF
# A folder without the register is not the door's: nothing is made there.
mkdir -p "$board/elsewhere"
run "$board/elsewhere" "$TWINCATCH_IMPORT" --write wwiv "$lst"
check_status 2
grep -q '^twincatch-import: opening the register "numbers.dat" (.*): File not found$' "$SCRATCH/err" ||
  fail "no register: $(cat "$SCRATCH/err")"
check_missing "$board/elsewhere/numbers.dat"

# --- the command line: answers that touch no file, and wrong ones refused with the usage ------
run "$board" "$TWINCATCH_IMPORT" --version
check_status 0
check_out "$SCRATCH/out" "twincatch-import $(sed -n 's/^project(twincatch VERSION \([0-9.]*\).*/\1/p' \
  "$TWINCATCH_SOURCE_DIR/CMakeLists.txt")"
run "$board" "$TWINCATCH_IMPORT" --help
check_status 0
grep -q '^usage: twincatch-import \[--write\]' "$SCRATCH/out" || fail "--help: $(cat "$SCRATCH/out")"
while IFS='|' read -r arguments message; do
  # shellcheck disable=SC2086
  run "$board" "$TWINCATCH_IMPORT" $arguments
  check_status 2
  [ "$(sed -n 1p "$SCRATCH/err")" = "twincatch-import: $message" ] &&
    grep -q '^usage: twincatch-import' "$SCRATCH/err" || fail "$arguments: $(cat "$SCRATCH/err")"
done <<EOF
mystic users.dat|unknown KIND mystic (synchronet or wwiv)
--writ wwiv x|unknown option --writ
wwiv|give the host's KIND and its USERFILE
EOF
cmp -s "$SCRATCH/before" "$board/numbers.dat" || fail "a refused command line changed numbers.dat"

# --- beside eight nodes running the door on the same folder -------------------------------------
# Each node calls four times: first with a phone of the user base (caught when the import came
# first, recorded when the node did), then three phones of its own. The import runs while they
# do. Afterwards every line is a whole record, no phone is on file twice, every phone of both is
# on file, and every run of the door ended as a new user or a catch.
board=$SCRATCH/busy
mkdir -p "$board"
: >"$board/numbers.dat"
imported="972-555-0100 214-555-0134 469-555-0109 817-555-0111 903-555-0120 903-555-0121 903-555-0122 903-555-0123"
n=0
for phone in $imported; do
  n=$((n + 1))
  printf 'door%s.sys\r\nnotice%s.txt\r\nlockout.lst\r\n\r\nN\r\n\r\n\r\n' "$n" "$n" >"$board/node$n.cfg"
  (
    cd "$board" || exit 1
    for call in 1 2 3 4; do
      [ "$call" -gt 1 ] && phone=$(printf '555-01%s-000%s' "$n" "$call")
      awk -v name="NODE $n CALL $call" -v phone="$phone" \
        'NR == 10 { $0 = name "\r" } NR == 12 { $0 = phone "\r" } { print }' \
        "$testdata/door/DOOR.SYS" >"door$n.sys"
      # shellcheck disable=SC2086
      $RUNNER "$TWINCATCH_BINARY" "node$n.cfg" </dev/null >"out$n.$call" 2>&1
    done
  ) &
done
run "$board" "$TWINCATCH_IMPORT" --write wwiv "$lst"
check_status 0
wait
for f in "$board"/out*; do
  tr -d '\r' <"$f" | grep -q -e 'is a legitmate new user\.' -e 'already has an account!!!!!' ||
    fail "a run of the door beside the import: $(cat "$f")"
done
tr -d '\r' <"$board/numbers.dat" |
  grep -v '^[0-9-]\{12\} [A-Za-z0-9 ]* of [A-Za-z, ]* at [0-9][0-9]:[0-9][0-9] on [0-9][0-9]-[0-9][0-9]$' &&
  fail "numbers.dat holds a line that is no whole record: $(show "$board/numbers.dat")"
[ "$(grep -c "$CR\$" "$board/numbers.dat")" -eq "$(wc -l <"$board/numbers.dat")" ] ||
  fail "numbers.dat has a line without CR LF"
[ -z "$(cut -c1-12 "$board/numbers.dat" | sort | uniq -d)" ] ||
  fail "a phone is on file twice: $(cut -c1-12 "$board/numbers.dat" | sort | uniq -d)"
expected=$( (
  for p in 972-555-0100 214-555-0134 469-555-0109 817-555-0111 903-555-0120 903-555-0121 \
    903-555-0122 903-555-0123 903-555-0127 903-555-0124 903-555-0125 903-555-0126; do echo "$p"; done
  for n in 1 2 3 4 5 6 7 8; do for call in 2 3 4; do printf '555-01%s-000%s\n' "$n" "$call"; done; done
) | sort)
[ "$(cut -c1-12 "$board/numbers.dat" | sort)" = "$expected" ] ||
  fail "numbers.dat does not hold each phone once: $(cut -c1-12 "$board/numbers.dat" | sort | tr '\n' ' ')"
echo "$test_name: passed"
