#!/bin/sh
# twincatch-lockout-copy run by the shell named in $1 (dash, bash): plain names reach the host's
# filter, names a filter reads as patterns are held for review, and nothing is copied twice;
# first on a lockout list the door itself wrote, then on lists made to show each rule.
. "$(dirname "$0")/lib.sh"
need_vars TWINCATCH_SOURCE_DIR TWINCATCH_BINARY
SH=${1:?usage: lockout_copy_test.sh SHELL}
command -v "$SH" >/dev/null || fail "$SH is not installed"
test_name="lockout_copy_test.sh ($SH)"
scratch_dir
script=$TWINCATCH_SOURCE_DIR/scripts/twincatch-lockout-copy
TAB=$(printf '\t')

# copy LOCKOUT FILTER [REVIEW]: the script run by $SH in $SCRATCH; its exit status in $status,
# its messages in $SCRATCH/out and $SCRATCH/err.
copy() {
  status=0
  (cd "$SCRATCH" && exec "$SH" "$script" "$@") </dev/null >"$SCRATCH/out" 2>"$SCRATCH/err" ||
    status=$?
}
check_status() {
  [ "$status" -eq "$1" ] || fail "exit status $status, expected $1; standard error:
$(cat "$SCRATCH/err")"
}
check_err_line() {  # check_err_line TEXT: standard error has this line
  grep -qxF -- "$1" "$SCRATCH/err" || fail "standard error lacks the line '$1'; it holds:
$(cat "$SCRATCH/err")"
}

# --- a lockout list as the door writes it: the user name is plain, the alias "E~" is not ------
node=$SCRATCH/node
mkdir -p "$node"
awk 'NR == 10 { $0 = "JANE ROE\r" } NR == 36 { $0 = "E~\r" } { print }' \
  "$TWINCATCH_SOURCE_DIR/examples/node/DOOR.SYS" >"$node/DOOR.SYS"
printf 'DOOR.SYS\r\nNOTICE.TXT\r\nLOCKOUT.LST\r\n\r\nY\r\n\r\n\r\n' >"$node/door.cfg"
printf '217-555-0142 EARLIER CALLER of SPRINGFIELD, IL at 10:00 on 01-01\r\n' >"$node/numbers.dat"
recorded_run "$node" "$TWINCATCH_BINARY" door.cfg
check_bytes "$node/LOCKOUT.LST" 'JANE ROE\r\nE~\r\n'
copy node/LOCKOUT.LST name.can
check_status 1
check_bytes "$SCRATCH/name.can" 'JANE ROE\n'
check_bytes "$SCRATCH/node/LOCKOUT.LST.review" 'E~\n'
check_err_line "twincatch-lockout-copy: held for review: \"E~\" (line 2 of node/LOCKOUT.LST): ends with '~' or '^' (read as \"contains\" or \"begins with\")"
check_bytes "$SCRATCH/out" 'twincatch-lockout-copy: 1 copied to name.can, 1 held for review in node/LOCKOUT.LST.review\n'
check_bytes "$node/LOCKOUT.LST" 'JANE ROE\r\nE~\r\n'
# Run again: nothing new, nothing written twice, and a clean exit.
copy node/LOCKOUT.LST name.can
check_status 0
check_bytes "$SCRATCH/name.can" 'JANE ROE\n'
check_bytes "$SCRATCH/node/LOCKOUT.LST.review" 'E~\n'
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
check_bytes "$SCRATCH/filter.txt" "JOHN Q. PUBLIC\nHI!THERE\nA~B\nO'BRIEN\nK\201HN\n"
check_bytes "$SCRATCH/held.txt" '%s\n' '!EVERYONE' ';COMMENT' 'CONTAINS~' 'BEGINS^' 'A*B' 'A?B' \
  '  !LEAD' 'TRAIL~  ' 'BACK\SLASH' "TAB${TAB}IN" "$(printf 'ESC\033[2J')"
check_err_line "twincatch-lockout-copy: held for review: \"  !LEAD\" (line 7 of rules.lst): begins with '!' or ';' (read as \"everyone but\" or as a comment)"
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
check_bytes "$SCRATCH/lf.can" 'SYSOP\nNEW ONE\nGUEST\n'

# --- a line the door has not ended yet waits; byte 26 ends the list ----------------------------
printf 'FIRST\r\nSECO' >"$SCRATCH/growing.lst"
copy growing.lst growing.can
check_status 0
check_bytes "$SCRATCH/growing.can" 'FIRST\n'
printf 'ND\r\n' >>"$SCRATCH/growing.lst"
copy growing.lst growing.can
check_bytes "$SCRATCH/growing.can" 'FIRST\nSECOND\n'
printf 'BEFORE\r\nCUT\032AFTER\r\nLATER\r\n' >"$SCRATCH/ended.lst"
copy ended.lst ended.can
check_bytes "$SCRATCH/ended.can" 'BEFORE\nCUT\n'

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
