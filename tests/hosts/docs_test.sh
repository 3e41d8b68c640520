#!/bin/sh
# The commands the README and the man page give a sysop, run as given, in a POSIX shell (dash
# where there is one), on the build's door: the addr2line line maps a failure report to the
# failing call, and the register's creation keeps an old NUMBERS.DAT as the register.
. "$(dirname "$0")/lib.sh"
need_vars TWINCATCH_SOURCE_DIR TWINCATCH_BINARY
scratch_dir
readme=$TWINCATCH_SOURCE_DIR/README.md
shell=$(command -v dash || command -v sh)

# --- addr2line ---------------------------------------------------------------------------
command -v addr2line >/dev/null || fail "addr2line is not installed (Debian package binutils)"
command -v groff >/dev/null || fail "groff is not installed (Debian package groff-base)"
node=$SCRATCH/mapnode
mkdir -p "$node"
sed 's/\r$//; s/$/\r/' "$TWINCATCH_SOURCE_DIR/testdata/hosts/synchronet/DOOR.SYS" >"$node/door.sys"
printf 'door.sys\r\nnotice.msg\r\nlockout.lst\r\n\r\nN\r\n\r\n\r\n' >"$node/door.cfg"
recorded_run "$node" "$TWINCATCH_BINARY" door.cfg
check_report "$SCRATCH/out" "File not found"
loc=$(sed -n 's/^File not found in module Vaze0001 at address \([0-9A-F]\{4\}:[0-9A-F]\{4\}\)\r$/\1/p' \
  "$SCRATCH/out")
source=door/number_register.cc
line=$(grep -n 'open_channel_held(kRegisterName, channel,' \
  "$TWINCATCH_SOURCE_DIR/$source" | cut -d: -f1)
[ -n "$line" ] || fail "$source no longer opens the register for reading where this test looks"
groff -man -Tascii -P-cbou "$TWINCATCH_SOURCE_DIR/man/twincatch.1" >"$SCRATCH/man.txt" 2>/dev/null
for doc in "$readme" "$SCRATCH/man.txt"; do
  given=$(grep -A1 '^ *loc=0000:[0-9A-F]\{4\}$' "$doc" | sed -n '2s/^ *//p')
  case $given in
    "addr2line "*" /usr/bin/twincatch "*) ;;
    *) fail "${doc##*/} gives no addr2line line after its loc= line: '$given'" ;;
  esac
  # The installed door's path is the build's here; the rest runs as written.
  run=$(printf '%s\n' "$given" | sed "s|/usr/bin/twincatch|$TWINCATCH_BINARY|")
  mapped=$("$shell" -c "loc=$loc; $run" 2>&1) || fail "${doc##*/}'s addr2line line failed in $shell: $mapped"
  printf '%s\n' "$mapped" | sed 's/ (discriminator [0-9]*)$//' | grep -q "/$source:$line\$" ||
    fail "${doc##*/}'s addr2line line maps $loc to '$mapped', not to $source:$line"
done

# A stripped copy maps nothing, and addr2line says so as the README quotes it. (A sanitizer
# build exports its symbols, so that addr2line still names a function there: not the door the
# README speaks of.)
if nm -D "$TWINCATCH_BINARY" 2>/dev/null | grep -q ' __asan_init'; then
  echo "$test_name: a sanitizer build: the stripped door's output is not checked"
else
  stripped=$SCRATCH/twincatch-stripped
  strip -o "$stripped" "$TWINCATCH_BINARY" 2>/dev/null || fail "strip failed (Debian package binutils)"
  quoted=$(sed -n 's/^`\(??\)` and `\(??:0\)`\..*/\1 \2/p' "$readme")
  [ -n "$quoted" ] || fail "README.md no longer says what addr2line prints for a stripped door"
  run=$(grep -A1 '^ *loc=0000:[0-9A-F]\{4\}$' "$readme" | sed -n '2s/^ *//p' | sed "s|/usr/bin/twincatch|$stripped|")
  got=$("$shell" -c "loc=$loc; $run" 2>&1 | tr '\n' ' ' | sed 's/ $//')
  [ "$got" = "$quoted" ] || fail "addr2line on a stripped door prints '$got', the README says '$quoted'"
fi

# --- creating the register ---------------------------------------------------------------
create=$(sed -n 's/^ *\(ls | grep -qix numbers.dat || touch numbers.dat\)$/\1/p' "$readme" | head -n 1)
[ -n "$create" ] || fail "README.md gives no command that creates the register"
cfg='door.sys\r\nnotice.msg\r\nlockout.lst\r\n\r\nN\r\n\r\n\r\n'
# A folder with an old register under its DOS name: kept, and it still catches.
old=$SCRATCH/oldreg
mkdir -p "$old"
printf "$cfg" >"$old/door.cfg"
cp "$node/door.sys" "$old/door.sys"
phone=$(sed -n '12s/\r$//p' "$old/door.sys")
printf '%s EARLIER CALL of SOMEWHERE at 09:30 on 02-14\r\n' "$phone" >"$old/NUMBERS.DAT"
(cd "$old" && "$shell" -c "$create") || fail "'$create' failed"
[ "$(ls "$old" | grep -ci '^numbers\.dat$')" = 1 ] || fail "'$create' made a second register: $(ls "$old")"
recorded_run "$old" "$TWINCATCH_BINARY" door.cfg
grep -q 'already has an account' "$SCRATCH/out" || fail "the old NUMBERS.DAT did not catch its caller$(door_said)"
# A folder without one: an empty register, and a new user in it.
new=$SCRATCH/newreg
mkdir -p "$new"
printf "$cfg" >"$new/door.cfg"
cp "$node/door.sys" "$new/door.sys"
(cd "$new" && "$shell" -c "$create") || fail "'$create' failed"
check_empty "$new/numbers.dat"
recorded_run "$new" "$TWINCATCH_BINARY" door.cfg
grep -q "^$phone " "$new/numbers.dat" || fail "no new-user record in the created register$(door_said)"

# --- the checker's memory figure --------------------------------------------------------
said=$(grep -o 'needs about [0-9]* bytes' "$TWINCATCH_SOURCE_DIR/check/main.cc" | tr -dc 0-9)
documented=$(grep -o 'about [0-9]* bytes for each' "$TWINCATCH_SOURCE_DIR/man/twincatch-check.1" | tr -dc 0-9)
[ -n "$said" ] && [ "$said" = "$documented" ] ||
  fail "twincatch-check says its index needs $said bytes a line, its man page $documented"
echo "$test_name: passed"
