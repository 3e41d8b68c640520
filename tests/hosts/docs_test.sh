#!/bin/sh
# The commands the README and the man page give a sysop, run as given, in a POSIX shell (dash
# where there is one), on the build's door: the man page's addr2line line maps a failure report
# to the failing call, the register's creation keeps an old NUMBERS.DAT as the register, the
# README's quick start records a new user and catches a second account, the checker's help
# names the options its man page lists, and the README's check of a board prints what the
# README shows.
. "$(dirname "$0")/lib.sh"
need_vars TWINCATCH_SOURCE_DIR TWINCATCH_BUILD_DIR TWINCATCH_BINARY TWINCATCH_CHECK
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
line=$(grep -n 'open_channel_held(run, kRegisterName, channel,' \
  "$TWINCATCH_SOURCE_DIR/$source" | cut -d: -f1)
[ -n "$line" ] || fail "$source no longer opens the register for reading where this test looks"
groff -man -Tascii -P-cbou "$TWINCATCH_BUILD_DIR/man/twincatch.1" >"$SCRATCH/man.txt" 2>/dev/null
# The man page's sentences as one line, unhyphenated, for the figures it gives in prose.
man_prose=$(groff -man -Tascii -P-cbou -rHY=0 -rLL=400n "$TWINCATCH_BUILD_DIR/man/twincatch.1" \
  2>/dev/null | tr -s ' \n' '  ')
# The man page's example of what the mapping prints names that line.
quoted_line=$(printf '%s\n' "$man_prose" | sed -n 's|.* \.\.\./door/number_register\.cc:\([0-9]*\)\..*|\1|p')
[ "$quoted_line" = "$line" ] ||
  fail "the man page says the mapping prints $source:$quoted_line; the register is opened at line $line"
for doc in "$SCRATCH/man.txt"; do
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

# A stripped copy maps nothing, and addr2line says so as the man page quotes it. (A sanitizer
# build exports its symbols, so that addr2line still names a function there: not the door the
# man page speaks of.)
if nm -D "$TWINCATCH_BINARY" 2>/dev/null | grep -q ' __asan_init'; then
  echo "$test_name: a sanitizer build: the stripped door's output is not checked"
else
  stripped=$SCRATCH/twincatch-stripped
  strip -o "$stripped" "$TWINCATCH_BINARY" 2>/dev/null || fail "strip failed (Debian package binutils)"
  quoted=$(printf '%s\n' "$man_prose" | sed -n 's/.* maps nothing: addr2line then prints \(??\) and \(??:0\)\. .*/\1 \2/p')
  [ -n "$quoted" ] || fail "the man page no longer says what addr2line prints for a stripped door"
  run=$(grep -A1 '^ *loc=0000:[0-9A-F]\{4\}$' "$SCRATCH/man.txt" | sed -n '2s/^ *//p' | sed "s|/usr/bin/twincatch|$stripped|")
  got=$("$shell" -c "loc=$loc; $run" 2>&1 | tr '\n' ' ' | sed 's/ $//')
  [ "$got" = "$quoted" ] || fail "addr2line on a stripped door prints '$got', the man page says '$quoted'"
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
# The notice the man page draws is the one the door wrote for that catch, its placeholders
# filled in with the caller and the run's clock.
name=$(sed -n '10s/\r$//p' "$old/door.sys")
awk '/^ *@CLS@$/ { on = 1; match($0, /^ */); indent = RLENGTH }
  on { print substr($0, indent + 1) } /^ *@PAUSE@$/ { exit }' "$SCRATCH/man.txt" |
  sed "s/ name / $name /; s/ phone / $phone /; s/hh:mm/14:05/; s/mm-dd/03-07/; s/\$/$CR/" \
  >"$SCRATCH/notice-drawn"
cmp -s "$SCRATCH/notice-drawn" "$old/notice.msg" || fail "the man page draws the notice otherwise than the door writes it:
$(diff "$SCRATCH/notice-drawn" "$old/notice.msg")"
# A folder without one: an empty register, and a new user in it.
new=$SCRATCH/newreg
mkdir -p "$new"
printf "$cfg" >"$new/door.cfg"
cp "$node/door.sys" "$new/door.sys"
(cd "$new" && "$shell" -c "$create") || fail "'$create' failed"
check_empty "$new/numbers.dat"
recorded_run "$new" "$TWINCATCH_BINARY" door.cfg
grep -q "^$phone " "$new/numbers.dat" || fail "no new-user record in the created register$(door_said)"

# A register made as root is root's: the door run as the BBS's user stops at the first new
# user with "Path/File access error", and the README's chown gives it to that user, who is
# then recorded. (Root only: the test acts as nobody.)
if [ "$(id -u)" = 0 ]; then
  give=$(sed -n 's/^ *\(chown bbs numbers\.dat\)$/\1/p' "$readme" | head -n 1)
  [ -n "$give" ] || fail "README.md no longer gives the chown for a register made as root"
  owned=$SCRATCH/rootreg
  mkdir -p "$owned"
  printf "$cfg" >"$owned/door.cfg"
  cp "$node/door.sys" "$owned/door.sys"
  chmod 755 "$SCRATCH"
  chown nobody "$owned"
  (cd "$owned" && "$shell" -c "$create") || fail "'$create' failed"
  # Not on the fixed clock: libfaketime's shared memory is root's.
  as_nobody() {
    LAST_OUT=$SCRATCH/out LAST_ERR=$SCRATCH/err
    (cd "$owned" && exec setpriv --reuid nobody --regid "$(id -gn nobody)" --clear-groups \
      "$TWINCATCH_BINARY" door.cfg) </dev/null >"$LAST_OUT" 2>"$LAST_ERR"
  }
  as_nobody
  check_report "$SCRATCH/out" "Path/File access error"
  (cd "$owned" && "$shell" -c "$(printf '%s\n' "$give" | sed 's/ bbs / nobody /')") ||
    fail "'$give' failed"
  as_nobody
  grep -q "^$phone " "$owned/numbers.dat" || fail "no new-user record after '$give'$(door_said)"
else
  echo "$test_name: not root: the register made as root is not tried"
fi

# --- the README's quick start ---------------------------------------------------------------
# Its commands as given, with the board's folder in scratch and the build's door on PATH: the
# first three make the node, the last is what the host runs once it has written DOOR.SYS there.
# A first caller is recorded; a second account with that phone is caught, logged and noticed.
quick=$(awk '/^### Quick start: one node$/ { on = 1; next } on && /^#/ { exit }
  on && /^    [^ ]/ { print substr($0, 5); shown = 1; next } on && shown && /[^ ]/ { exit }' "$readme")
[ "$(printf '%s\n' "$quick" | wc -l)" -ge 2 ] || fail "README.md's quick start gives no commands: $quick"
runs=$(printf '%s\n' "$quick" | tail -n 1)
case $runs in
  "twincatch "*) ;;
  *) fail "README.md's quick start does not end with the door's run: $runs" ;;
esac
quick_dir=$SCRATCH/quick/bbs/twincatch
PATH=$(dirname "$TWINCATCH_BINARY"):$PATH "$shell" -e -c \
  "$(printf '%s\n' "$quick" | sed '$d' | sed "s|/bbs/twincatch|$quick_dir|g")" ||
  fail "README.md's quick start failed: $quick"
cp "$node/door.sys" "$quick_dir/DOOR.SYS"
quick_run() {
  LAST_OUT=$SCRATCH/out LAST_ERR=$SCRATCH/err
  (cd "$quick_dir" && PATH=$(dirname "$TWINCATCH_BINARY"):$PATH exec "$shell" -c "$runs") \
    </dev/null >"$LAST_OUT" 2>"$LAST_ERR"
}
quick_run
grep -q "^$phone " "$quick_dir/numbers.dat" || fail "the quick start's node recorded no new user$(door_said)"
[ ! -e "$quick_dir/caught.log" ] || fail "the quick start's first caller was caught$(door_said)"
awk 'NR == 10 { $0 = "SECOND ACCOUNT\r" } { print }' "$node/door.sys" >"$quick_dir/DOOR.SYS"
quick_run
grep -q 'already has an account' "$SCRATCH/out" || fail "the quick start's node let a second account in$(door_said)"
grep -q "SECOND ACCOUNT" "$quick_dir/caught.log" || fail "the quick start's catch is not in caught.log$(door_said)"
grep -q "SECOND ACCOUNT" "$quick_dir/NOTICE.TXT" || fail "the quick start's catch wrote no NOTICE.TXT$(door_said)"

# --- where a long user name breaks the redirected console lines ---------------------------
# The man page's figures: a name of N characters or more breaks the new-user line, of M or more
# the caught line; N-1 and M-1 do not.
figures=$(printf '%s\n' "$man_prose" | sed -n 's/.*a user name of \([0-9]*\) characters or more puts the rest of the new-user line on a line of its own (\([0-9]*\) for the caught line).*/\1 \2/p')
[ -n "$figures" ] || fail "the man page no longer says where a long user name breaks the lines"
set -- $figures
lines_for() {  # lines_for LENGTH RUN: the console lines of the new-user (RUN 1) or catch (2) run
  breaks=$SCRATCH/breaks
  rm -rf "$breaks"
  mkdir -p "$breaks"
  printf "$cfg" >"$breaks/door.cfg"
  awk -v name="$(printf '%*s' "$1" '' | tr ' ' A)" 'NR == 10 { $0 = name "\r" } { print }' \
    "$node/door.sys" >"$breaks/door.sys"
  : >"$breaks/numbers.dat"
  for run in 1 2; do
    recorded_run "$breaks" "$TWINCATCH_BINARY" door.cfg
    [ "$run" = "$2" ] && tr -d '\r' <"$SCRATCH/out" | grep -c .
  done
}
for row in "$(($1 - 1)) 1 1" "$1 1 2" "$(($2 - 1)) 2 1" "$2 2 2"; do
  set -- $row
  got=$(lines_for "$1" "$2")
  [ "$got" = "$3" ] || fail "a $1-character user name gives $got console lines in run $2, not $3 as the man page says"
done

# --- the checker's memory figure --------------------------------------------------------
said=$(grep -o 'needs about [0-9]* bytes' "$TWINCATCH_SOURCE_DIR/check/main.cc" | tr -dc 0-9)
documented=$(grep -o 'about [0-9]* bytes for each' "$TWINCATCH_SOURCE_DIR/man/twincatch-check.1" | tr -dc 0-9)
[ -n "$said" ] && [ "$said" = "$documented" ] ||
  fail "twincatch-check says its index needs $said bytes a line, its man page $documented"
# The checker's figures for a register of 10 million lines are what bench/check-scale recorded:
# the man page takes them in the build (cmake/manuals.cmake) and must show them as recorded;
# docs/performance.md's table must be the recorded one.
bench=$TWINCATCH_SOURCE_DIR/bench/check-scale.out
summary=$(sed -n 's/^summary at 10,000,000 lines of \([0-9]* to [0-9]*\) bytes: \([0-9.]* to [0-9.]*\) seconds, .*, about \([0-9]*\) MiB$/(of \1 bytes each) needs about \3 MiB of memory, and the check takes \2 seconds/p' "$bench")
[ -n "$summary" ] || fail "bench/check-scale.out has no summary of 10,000,000 lines: run bench/check-scale --record"
groff -man -Tascii -P-cbou -rHY=0 -rLL=400n "$TWINCATCH_BUILD_DIR/man/twincatch-check.1" 2>/dev/null |
  tr -s ' \n' '  ' | grep -qF "$summary" ||
  fail "twincatch-check's man page does not say \"$summary\", as bench/check-scale.out does"
table=$(sed -n '/^| Lines | Line | Register |/,/^$/p' "$bench")
in_docs=$(sed -n '/^| Lines | Line | Register |/,/^$/p' "$TWINCATCH_SOURCE_DIR/docs/performance.md")
[ -n "$table" ] && [ "$table" = "$in_docs" ] ||
  fail "docs/performance.md's table of twincatch-check on a large register is not bench/check-scale.out's"

# --- the door's start-up ------------------------------------------------------------------
# docs/performance.md's start-up table and the figures it gives in words are what
# bench/register-scan --startup --record wrote.
startup=$TWINCATCH_SOURCE_DIR/bench/register-scan-startup.out
performance=$TWINCATCH_SOURCE_DIR/docs/performance.md
[ -s "$startup" ] || fail "no bench/register-scan-startup.out: run bench/register-scan --startup --record"
table=$(sed -n '/^| Node directory on | Timed by |/,/^$/p' "$startup")
in_docs=$(sed -n '/^| Node directory on | Timed by |/,/^$/p' "$performance")
[ -n "$table" ] && [ "$table" = "$in_docs" ] ||
  fail "docs/performance.md's start-up table is not bench/register-scan-startup.out's"
docs_prose=$(tr -s ' \n' '  ' <"$performance")
for said in \
  "$(sed -n 's/^summary: the door takes \([0-9.]* to [0-9.]*\) times \/bin\/true; .*/the door takes \1 times `\/bin\/true`/p' "$startup")" \
  "$(sed -n 's/^summary: .*; linking the runtime in saves \([0-9.]* to [0-9.]*\) ms a run$/Linking the runtime in saves \1 ms a run/p' "$startup")" \
  "$(sed -n 's/^start-up, .*: medians of \([0-9]*\) runs, ms, load average \([0-9.]*\) before and \([0-9.]*\) after$/Medians of \1 runs, ms (load average \2 before the runs, \3 after)/p' "$startup")" \
  "$(sed -n 's/^system calls of one run: the door \([0-9]*\), \/bin\/true \([0-9]*\)$/\1 system calls (`\/bin\/true` makes \2)/p' "$startup")"; do
  case $said in
    *[0-9]*) ;;
    *) fail "bench/register-scan-startup.out lacks a figure docs/performance.md gives" ;;
  esac
  case $docs_prose in
    *"$said"*) ;;
    *) fail "docs/performance.md does not say \"$said\", as bench/register-scan-startup.out does" ;;
  esac
done

# --- the door's register scan ---------------------------------------------------------------
# docs/performance.md's table of the scan against grep, wc -l and dd, and the figures it gives in
# words, are what bench/register-scan --record wrote.
scan=$TWINCATCH_SOURCE_DIR/bench/register-scan.out
[ -s "$scan" ] || fail "no bench/register-scan.out: run bench/register-scan --record"
table=$(sed -n '/^| Line length | Lines | MB |/,/^$/p' "$scan")
in_docs=$(sed -n '/^| Line length | Lines | MB |/,/^$/p' "$performance")
[ -n "$table" ] && [ "$table" = "$in_docs" ] ||
  fail "docs/performance.md's table of the register scan is not bench/register-scan.out's"
for said in \
  "$(sed -n "s/^summary: the door takes \([0-9.]* to [0-9.]*\) of grep's time and \([0-9.]* to [0-9.]*\) times wc -l's; .*/the door takes \1 of grep's time and \2 times \`wc -l\`'s/p" "$scan")" \
  "$(sed -n 's/^summary: .*; its peak resident memory was \([0-9.]* to [0-9.]*\) MiB$/Its peak resident memory was \1 MiB/p' "$scan")" \
  "$(sed -n 's/^scan, .*: medians of \([0-9][0-9 or]*\) runs, ms, load average \([0-9.]*\) before and \([0-9.]*\) after$/Medians of \1 runs of each command, ms (load average \2 before the runs, \3 after)/p' "$scan")" \
  "$(sed -n 's/^machine: \([0-9]*\) cores, .*, \([0-9.]*\) GiB, Linux \([^,]*\), .*/Measured on a \1-core machine with \2 GiB of memory, Linux \3,/p' "$scan")"; do
  case $said in
    *[0-9]*) ;;
    *) fail "bench/register-scan.out lacks a figure docs/performance.md gives" ;;
  esac
  case $docs_prose in
    *"$said"*) ;;
    *) fail "docs/performance.md does not say \"$said\", as bench/register-scan.out does" ;;
  esac
done

# --- the checker's help and its man page ---------------------------------------------------
groff -man -Tascii -P-cbou "$TWINCATCH_BUILD_DIR/man/twincatch-check.1" >"$SCRATCH/check-man.txt" 2>/dev/null
synopsis=$(sed -n '/^SYNOPSIS$/,/^DESCRIPTION$/p' "$SCRATCH/check-man.txt")
options=$(sed -n '/^OPTIONS$/,/^OUTPUT$/p' "$SCRATCH/check-man.txt")
for asked in --help -h; do
  "$TWINCATCH_CHECK" "$asked" >"$SCRATCH/help" 2>"$SCRATCH/help-err" ||
    fail "twincatch-check $asked exits with $?, not 0 as its man page says"
  check_empty "$SCRATCH/help-err"
  usage=$(sed -n '1s/^usage: //p' "$SCRATCH/help")
  [ -n "$usage" ] || fail "twincatch-check $asked prints no usage line: $(cat "$SCRATCH/help")"
  for option in $(printf '%s\n' "$usage" | grep -o -- '--[a-z]*') "$asked"; do
    printf '%s\n' "$synopsis" | grep -q -- "$option\b" ||
      fail "twincatch-check's usage has $option, its man page's synopsis does not"
    printf '%s\n' "$options" | grep -q "^ *.*$option\b" ||
      fail "twincatch-check's usage has $option, its man page's OPTIONS do not"
  done
done
# Every option of a check's run that the synopsis gives is in the help.
for option in $(printf '%s\n' "$synopsis" | grep ' config' | grep -o -- '--[a-z]*' | sort -u); do
  grep -q -- "$option\b" "$SCRATCH/help" || fail "the man page gives $option, twincatch-check --help does not"
done

# --- the README's check of a board ---------------------------------------------------------
# A board as the README's example shows it: the catch log owned by root, two records of one
# phone in one minute, node 1's caller caught by line 4, node 2's drop file missing. Checked
# as the README says, with --user, which needs root; the README's user and folder are this
# test's.
if [ "$(id -u)" != 0 ]; then
  echo "$test_name: not root: the README's check with --user is not run"
else
  board=$SCRATCH/twincatch
  mkdir -p "$board"
  chmod 755 "$SCRATCH" "$board"
  printf '%s\r\n' 1 2 3 4 5 6 7 8 9 'JANE ROE' 'DALLAS, TX' 214-555-0134 >"$board/door1.sys"
  i=13
  # Line 16, the caller's calls so far: 1, a first call, as from the host's new-user event.
  while [ "$i" -le 52 ]; do
    if [ "$i" = 16 ]; then printf '1\r\n'; else printf '%s\r\n' "$i"; fi >>"$board/door1.sys"
    i=$((i + 1))
  done
  for n in 1 2; do
    printf 'door%s.sys\r\nnotice%s.msg\r\nlockout.lst\r\n\r\nN\r\n\r\n\r\n' "$n" "$n" >"$board/node$n.cfg"
  done
  printf '%s\r\n' '972-555-0101 ANN AX of WACO, TX at 09:12 on 03-01' \
    '817-555-0199 BOB BY of FORT WORTH, TX at 10:40 on 03-02' \
    '817-555-0199 CY CE of FORT WORTH, TX at 10:40 on 03-02' \
    '214-555-0134 JANE ROE of DALLAS, TX at 11:05 on 03-03' >"$board/numbers.dat"
  : >"$board/caught.log"
  chmod 644 "$board/caught.log"
  chown nobody "$board" "$board/numbers.dat"
  given=$(sed -n 's/^ *\(cd \/bbs\/twincatch && twincatch-check --user bbs .*\)$/\1/p' "$readme")
  [ -n "$given" ] || fail "README.md no longer gives its twincatch-check command"
  run=$(printf '%s\n' "$given" | sed "s|/bbs/twincatch|$board|; s|--user bbs|--user nobody|")
  # A sanitizer build's leak check cannot follow the checker to another user's ids.
  ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0 PATH=$(dirname "$TWINCATCH_CHECK"):$PATH \
    "$shell" -c "$run" >"$SCRATCH/check-out" 2>"$SCRATCH/check-err"
  status=$?
  [ "$status" = 1 ] || fail "the README's check exits with $status, not 1 for a board with problems"
  check_empty "$SCRATCH/check-err"
  # The lines the README shows after the command, down to the summary.
  sed -n '/^ *cd \/bbs\/twincatch && twincatch-check --user bbs /,/^ *twincatch-check: [0-9]* configurations checked/p' \
    "$readme" | sed '1,2d; s/^    //' | sed "s|/bbs/twincatch|$board|g; s|chown bbs |chown nobody |" \
    >"$SCRATCH/check-shown"
  cmp -s "$SCRATCH/check-shown" "$SCRATCH/check-out" || fail "the README's check prints otherwise than the README shows:
$(diff "$SCRATCH/check-shown" "$SCRATCH/check-out")"
fi
# --- what the two commands install -------------------------------------------------------
# The README's table of the packages each command installs is the list the command prints,
# which is the one it installs from (the manuals' other pages are read too, wherever it lives).
for command in demo test; do
  listed=$(bash "$TWINCATCH_SOURCE_DIR/scripts/$command" --list-packages) ||
    fail "scripts/$command --list-packages failed"
  said=$(cat "$readme" "$TWINCATCH_SOURCE_DIR"/docs/*.md 2>/dev/null |
    sed -n "s/^| \`scripts\/$command\` | \`\([^\`]*\)\` |\$/\1/p")
  [ -n "$said" ] || fail "README.md no longer has its row for what scripts/$command installs"
  [ "$said" = "$listed" ] ||
    fail "README.md says scripts/$command installs: $said; it installs: $listed"
done
echo "$test_name: passed"
