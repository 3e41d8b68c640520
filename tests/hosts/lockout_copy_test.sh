#!/bin/sh
# twincatch-lockout-copy: plain names reach the host's filter, names a filter reads as patterns
# are held for review, and nothing is copied twice; first on a lockout list the door itself
# wrote, then on lists made to show each rule, then where new names land in Synchronet's
# name.can and how WWIV's trashcan.txt rules apply.
#   lockout_copy_test.sh [RUNNER...]
# The program is $TWINCATCH_LOCKOUT_COPY. With a RUNNER (the Windows build under wine) it is
# run through it, and its messages, which end with CR LF there, are read as LF lines.
. "$(dirname "$0")/lib.sh"
need_vars TWINCATCH_SOURCE_DIR TWINCATCH_LOCKOUT_COPY
RUNNER="$*"
test_name="lockout_copy_test.sh${RUNNER:+ (through ${1##*/})}"
scratch_dir
program=$TWINCATCH_LOCKOUT_COPY
TAB=$(printf '\t')
# The line end of the files the program makes (the review file, a new filter): the system's.
if [ -n "$RUNNER" ]; then NL='\r\n'; else NL='\n'; fi

# copy LOCKOUT FILTER [REVIEW]: the program run in $SCRATCH; its exit status in $status, its
# messages in $SCRATCH/out and $SCRATCH/err.
copy() { run "$SCRATCH" "$program" "$@"; }
check_status() {
  [ "$status" -eq "$1" ] || fail "exit status $status, expected $1; standard error:
$(cat "$SCRATCH/err")"
}
check_err_line() {  # check_err_line TEXT: standard error has this line
  grep -qxF -- "$1" "$SCRATCH/err" || fail "standard error lacks the line '$1'; it holds:
$(cat "$SCRATCH/err")"
}

# --- a lockout list as the door writes it: the user name is plain, the alias "E~" is not ------
# (Through a RUNNER the Linux door is not at hand: the list is written with the bytes the Linux
# round shows the door writes.)
node=$SCRATCH/node
mkdir -p "$node"
if [ -z "$RUNNER" ]; then
  need_vars TWINCATCH_BINARY
  awk 'NR == 10 { $0 = "JANE ROE\r" } NR == 36 { $0 = "E~\r" } { print }' \
    "$TWINCATCH_SOURCE_DIR/examples/node/DOOR.SYS" >"$node/DOOR.SYS"
  printf 'DOOR.SYS\r\nNOTICE.TXT\r\nLOCKOUT.LST\r\n\r\nY\r\n\r\n\r\n' >"$node/door.cfg"
  printf '217-555-0142 EARLIER CALLER of SPRINGFIELD, IL at 10:00 on 01-01\r\n' >"$node/numbers.dat"
  recorded_run "$node" "$TWINCATCH_BINARY" door.cfg
else
  printf 'JANE ROE\r\nE~\r\n' >"$node/LOCKOUT.LST"
fi
check_bytes "$node/LOCKOUT.LST" 'JANE ROE\r\nE~\r\n'
copy --verbose node/LOCKOUT.LST name.can
check_status 1
check_bytes "$SCRATCH/name.can" "JANE ROE$NL"
check_bytes "$SCRATCH/node/LOCKOUT.LST.review" "E~$NL"
check_err_line "twincatch-lockout-copy: held for review: \"E~\" (line 2 of node/LOCKOUT.LST): ends with '~' or '^' (read as \"contains\" or \"begins with\")"
check_bytes "$SCRATCH/out" 'twincatch-lockout-copy: 1 copied to name.can, 1 held for review in node/LOCKOUT.LST.review\n'
check_bytes "$node/LOCKOUT.LST" 'JANE ROE\r\nE~\r\n'
# Run again: nothing new, nothing written twice, and a clean exit.
copy node/LOCKOUT.LST name.can
check_status 0
check_bytes "$SCRATCH/name.can" "JANE ROE$NL"
check_bytes "$SCRATCH/node/LOCKOUT.LST.review" "E~$NL"
check_empty "$SCRATCH/err"
check_empty "$SCRATCH/out"

# --- every rule: held names, and plain ones that look close ----------------------------------
# Held: each pattern class, at either end past blanks, a backslash, control bytes. Copied:
# characters that are plain in a filter (also '!' or '~' inside a name) and code page 437 bytes.
printf '%s\r\n' '!EVERYONE' ';COMMENT' 'CONTAINS~' 'BEGINS^' 'A*B' 'A?B' '  !LEAD' 'TRAIL~  ' \
  'BACK\SLASH' "TAB${TAB}IN" "$(printf 'ESC\033[2J')" \
  'JOHN Q. PUBLIC' 'HI!THERE' 'A~B' 'O'"'"'BRIEN' "$(printf 'K\201HN')" '' 'JOHN Q. PUBLIC' \
  >"$SCRATCH/rules.lst"
copy rules.lst filter.txt held.txt
check_status 1
check_bytes "$SCRATCH/filter.txt" "JOHN Q. PUBLIC${NL}HI!THERE${NL}A~B${NL}O'BRIEN${NL}K\201HN$NL"
check_bytes "$SCRATCH/held.txt" "%s$NL" '!EVERYONE' ';COMMENT' 'CONTAINS~' 'BEGINS^' 'A*B' 'A?B' \
  '  !LEAD' 'TRAIL~  ' 'BACK\SLASH' "TAB${TAB}IN" "$(printf 'ESC\033[2J')"
check_err_line "twincatch-lockout-copy: held for review: \"  !LEAD\" (line 7 of rules.lst): begins with '!' (read by Synchronet as an exception that lets every name matching the rest through)"
check_err_line "twincatch-lockout-copy: held for review: \";COMMENT\" (line 2 of rules.lst): begins with ';' (read as a comment)"
check_err_line "twincatch-lockout-copy: held for review: \"A?B\" (line 6 of rules.lst): holds '*' or '?' (read as a wildcard)"
check_err_line "twincatch-lockout-copy: held for review: \"BACK\\SLASH\" (line 9 of rules.lst): holds a backslash (read as an escape)"
# A caller's control bytes are shown, never sent to the sysop's terminal.
check_err_line "twincatch-lockout-copy: held for review: \"ESC\\x1B[2J\" (line 11 of rules.lst): holds a control character"
LC_ALL=C grep -q "$(printf '\033')" "$SCRATCH/err" && fail "an escape byte reached standard error"

# --- the filter's own line ends are kept; its unended last line is ended first ---------------
printf 'SYSOP\r\nGUEST' >"$SCRATCH/crlf.can"
printf 'NEW ONE\r\nGUEST\r\n' >"$SCRATCH/new.lst"
copy new.lst crlf.can
check_status 0
check_bytes "$SCRATCH/crlf.can" 'SYSOP\r\nGUEST\r\nNEW ONE\r\n'
printf 'SYSOP' >"$SCRATCH/lf.can"
copy new.lst lf.can
check_bytes "$SCRATCH/lf.can" "SYSOP${NL}NEW ONE${NL}GUEST$NL"

# --- a line the door has not ended yet waits; byte 26 ends the list ----------------------------
printf 'FIRST\r\nSECO' >"$SCRATCH/growing.lst"
copy growing.lst growing.can
check_status 0
check_bytes "$SCRATCH/growing.can" "FIRST$NL"
printf 'ND\r\n' >>"$SCRATCH/growing.lst"
copy growing.lst growing.can
check_bytes "$SCRATCH/growing.can" "FIRST${NL}SECOND$NL"
printf 'BEFORE\r\nCUT\032AFTER\r\nLATER\r\n' >"$SCRATCH/ended.lst"
copy ended.lst ended.can
check_bytes "$SCRATCH/ended.can" "BEFORE${NL}CUT$NL"

# --- Synchronet's name.can: new names above the first exception line, never after it ----------
# Laid out like the stock file: comments, patterns, and the exception '!~' (every name) near
# the end, below which no line is ever read. The names land right above it; every other line
# keeps its bytes and its place, and the file keeps its permission bits.
stock_can() {
  printf '%s\n' '; Names that new users may not take' ';' \
    '; name~ contains, name^ begins with, * a wildcard, !name an exception' \
    'ALL' 'EVERYONE' 'GUEST' 'NEW' 'SYSOP~' 'FUCK~' '*BBS*' '  ! OK NAME' ';' \
    '; the rest may pass' '!~' '; end of list'
}
stock_can >"$SCRATCH/name.can"
chmod 640 "$SCRATCH/name.can"
printf 'Bob Bravo\r\nBobB\r\nGUEST\r\n' >"$SCRATCH/caught.lst"
copy caught.lst name.can
check_status 0
# The first '!' line, past its blanks, is the exception line.
check_bytes "$SCRATCH/name.can" '%s\n' '; Names that new users may not take' ';' \
  '; name~ contains, name^ begins with, * a wildcard, !name an exception' \
  'ALL' 'EVERYONE' 'GUEST' 'NEW' 'SYSOP~' 'FUCK~' '*BBS*' 'Bob Bravo' 'BobB' '  ! OK NAME' ';' \
  '; the rest may pass' '!~' '; end of list'
# A copy with nothing held says nothing, so that cron mails nothing.
check_empty "$SCRATCH/out"
check_empty "$SCRATCH/err"
if [ -z "$RUNNER" ]; then
  [ "$(stat -c %a "$SCRATCH/name.can")" = 640 ] ||
    fail "name.can's permission bits became $(stat -c %a "$SCRATCH/name.can")"
fi
ls -A "$SCRATCH" | grep -q 'twincatch-new' && fail "a temporary file was left beside name.can"
# A name.can that is a symbolic link stays one: the file it names gets the names.
if [ -z "$RUNNER" ]; then
  mkdir -p "$SCRATCH/real"
  stock_can >"$SCRATCH/real/name.can"
  ln -s real/name.can "$SCRATCH/link.can"
  copy caught.lst link.can
  check_status 0
  [ -L "$SCRATCH/link.can" ] || fail "the symbolic link link.can became a file"
  sed -n '11,12p' "$SCRATCH/real/name.can" >"$SCRATCH/middle"
  check_bytes "$SCRATCH/middle" '%s\n' 'Bob Bravo' 'BobB'
fi
# A later run puts its names above the exception line too, below the earlier ones.
printf 'Carl Crane\r\n' >>"$SCRATCH/caught.lst"
copy caught.lst name.can
check_status 0
sed -n '11,14p' "$SCRATCH/name.can" >"$SCRATCH/middle"
check_bytes "$SCRATCH/middle" '%s\n' 'Bob Bravo' 'BobB' 'Carl Crane' '  ! OK NAME'
# CR LF lines and an unended last line after the exception line: kept byte for byte.
printf '; names\r\nSYSOP\r\n!~\r\n; end' >"$SCRATCH/crlf-stock.can"
copy new.lst crlf-stock.can
check_bytes "$SCRATCH/crlf-stock.can" '; names\r\nSYSOP\r\nNEW ONE\r\nGUEST\r\n!~\r\n; end'

# --- a filter copied as root keeps its owner, group and mode, so that the host still reads it;
# a user who could write the file but not give its copy the owner is refused, the file left as
# it was.
# The other user must be had: a user nobody, setpriv, and the program within that user's reach.
other_user=
if [ -z "$RUNNER" ] && [ "$(id -u)" = 0 ]; then
  if ! id nobody >/dev/null 2>&1; then
    other_user="there is no user nobody"
  elif ! command -v setpriv >/dev/null 2>&1; then
    other_user="there is no setpriv"
  elif ! setpriv --reuid nobody --regid "$(id -g nobody)" --clear-groups "$program" --version \
    </dev/null >/dev/null 2>&1; then
    other_user="nobody cannot run $program"
  fi
  [ -z "$other_user" ] ||
    echo "$test_name: skipped the copies as root of a file nobody owns: $other_user"
fi
if [ -z "$RUNNER" ] && [ "$(id -u)" = 0 ] && [ -z "$other_user" ]; then
  group=$(id -gn nobody)
  owned=$SCRATCH/owned
  mkdir -p "$owned"
  stock_can >"$owned/name.can"
  chown "nobody:$group" "$owned/name.can"
  chmod 640 "$owned/name.can"
  copy caught.lst owned/name.can
  check_status 0
  [ "$(stat -c '%U:%G %a' "$owned/name.can")" = "nobody:$group 640" ] ||
    fail "name.can copied as root became $(stat -c '%U:%G %a' "$owned/name.can"), not nobody:$group 640"
  grep -qx 'Carl Crane' "$owned/name.can" || fail "name.can copied as root lacks Carl Crane"
  stock_can >"$owned/root.can"
  chmod 666 "$owned/root.can"
  chmod 755 "$SCRATCH"
  chmod 777 "$owned"
  status=0
  (cd "$SCRATCH" && ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0 exec setpriv --reuid nobody \
    --regid "$group" --clear-groups "$program" caught.lst owned/root.can owned/review.txt) \
    </dev/null >"$SCRATCH/out" 2>"$SCRATCH/err" || status=$?
  check_status 2
  check_err_line "twincatch-lockout-copy: cannot give the new copy of owned/root.can its owner and group root:root: run twincatch-lockout-copy as root"
  stock_can >"$SCRATCH/stock.can"
  cmp -s "$SCRATCH/stock.can" "$owned/root.can" || fail "a refused copy changed root.can"
  [ "$(stat -c %U "$owned/root.can")" = root ] || fail "a refused copy gave root.can away"
  ls -A "$owned" | grep -q 'twincatch-new' && fail "a refused copy left its temporary file"
fi

# --- WWIV's trashcan.txt: its own rules --------------------------------------------------------
# A '*' only at the very ends is a pattern (held), one elsewhere or alone matches no name (held,
# since the line would not refuse the caller); '?', '!', ';', '~', '^' and '\' are plain there;
# blanks are not trimmed; names compare without regard to case (the stock SYSOP covers
# "Sysop"); lines end with CR LF.
mkdir -p "$SCRATCH/gfiles"
printf 'SYSOP\r\n' >"$SCRATCH/gfiles/trashcan.txt"
printf '%s\r\n' 'Sysop' '*E' 'A*' '*MID*' 'A*B' '*' 'Q?!~' ';SEMI' 'UP^' 'BACK\SLASH' ' LEAD' \
  'TRAIL ' 'Bob Baker' 'BOB BAKER' "TAB${TAB}IN" >"$SCRATCH/wwiv.lst"
copy wwiv.lst gfiles/trashcan.txt
check_status 1
check_bytes "$SCRATCH/gfiles/trashcan.txt" '%s\r\n' SYSOP 'Q?!~' ';SEMI' 'UP^' 'BACK\SLASH' ' LEAD' \
  'TRAIL ' 'Bob Baker'
check_bytes "$SCRATCH/wwiv.lst.review" "%s$NL" '*E' 'A*' '*MID*' 'A*B' '*' "TAB${TAB}IN"
check_err_line "twincatch-lockout-copy: held for review: \"*E\" (line 2 of wwiv.lst): begins with '*' (read by WWIV as \"ends with\")"
check_err_line "twincatch-lockout-copy: held for review: \"A*\" (line 3 of wwiv.lst): ends with '*' (read by WWIV as \"begins with\")"
check_err_line "twincatch-lockout-copy: held for review: \"*MID*\" (line 4 of wwiv.lst): begins and ends with '*' (read by WWIV as \"contains\")"
check_err_line "twincatch-lockout-copy: held for review: \"A*B\" (line 5 of wwiv.lst): holds a '*' that is not at an end, or alone (WWIV then matches no name with it, so the line would not refuse this caller)"
check_err_line "twincatch-lockout-copy: held for review: \"*\" (line 6 of wwiv.lst): holds a '*' that is not at an end, or alone (WWIV then matches no name with it, so the line would not refuse this caller)"
check_err_line "twincatch-lockout-copy: held for review: \"TAB\\x09IN\" (line 15 of wwiv.lst): holds a control character"
# A trashcan.txt (any letter case) not there before is made with CR LF lines; another name
# keeps the LF of a new file.
copy new.lst gfiles2-trashcan.txt
check_bytes "$SCRATCH/gfiles2-trashcan.txt" "NEW ONE${NL}GUEST$NL"
mkdir -p "$SCRATCH/fresh"
copy new.lst fresh/TrashCan.TXT
check_bytes "$SCRATCH/fresh/TrashCan.TXT" 'NEW ONE\r\nGUEST\r\n'

# --- Windows: the README's command in the door's folder, the filter named with a drive letter
# (under wine Z: is the root) and backslashes.
if [ -n "$RUNNER" ]; then
  sbbs=$SCRATCH/SBBS
  mkdir -p "$sbbs/XTRN/TWINCTCH" "$sbbs/TEXT"
  printf 'Bob Bravo\r\nBobB\r\n' >"$sbbs/XTRN/TWINCTCH/lockout.lst"
  printf '; names\r\nSYSOP\r\n!~\r\n' >"$sbbs/TEXT/NAME.CAN"
  windows_can="Z:$(printf '%s' "$sbbs" | tr / '\\')\\TEXT\\NAME.CAN"
  status=0
  # shellcheck disable=SC2086
  (cd "$sbbs/XTRN/TWINCTCH" && exec $RUNNER "$program" lockout.lst "$windows_can") </dev/null \
    >"$SCRATCH/out" 2>"$SCRATCH/err" || status=$?
  check_status 0
  check_bytes "$sbbs/TEXT/NAME.CAN" '; names\r\nSYSOP\r\nBob Bravo\r\nBobB\r\n!~\r\n'
fi

# --- refusals: nothing written, exit 2 ---------------------------------------------------------
copy missing.lst any.can
check_status 2
check_err_line "twincatch-lockout-copy: no lockout list at missing.lst"
mkdir "$SCRATCH/adir"
copy new.lst adir
check_status 2
check_err_line "twincatch-lockout-copy: adir is not a file this user can read and write"
copy new.lst
check_status 2
check_missing "$SCRATCH/any.can"
check_missing "$SCRATCH/new.lst.review"
echo "$test_name: passed"
