#!/bin/sh
# WWIV's logon as NEWUSER_CMD runs it under SPAWNOPT[NEWUSER] = STDIO, where its standard
# output is the caller's screen and its standard error would be too: a new user sees nothing;
# a notice left by an earlier catch is removed and never shown; for a second account logon
# runs twincatch-notice (a stand-in here, which records what it was given and shows the file)
# on this call's notice and a private CR LF copy of WWIV's LF DOOR.SYS, removed afterwards; in
# lockout mode the names reach gfiles/trashcan.txt within the call; standard error goes only
# to the system log.
. "$(dirname "$0")/lib.sh"
need_vars TWINCATCH_SOURCE_DIR TWINCATCH_BINARY
[ -n "$FAKETIME_LIBRARY" ] || fail "libfaketime is not installed (apt-get install libfaketime, then configure again)"
scratch_dir
bin_dir
running=$TWINCATCH_SOURCE_DIR/testdata/hosts/wwiv-5.9-running/door.sys
root=$SCRATCH/wwiv
door=$root/twincatch
mkdir -p "$root/e/1/temp" "$root/gfiles" "$SCRATCH/tmp" "$SCRATCH/stand-ins"
cp -R "$TWINCATCH_SOURCE_DIR/examples/hosts/wwiv" "$door"
: >"$door/numbers.dat"
# The stock trash can has LF line ends.
printf 'sysop\nadmin\n' >"$root/gfiles/trashcan.txt"
# logon's standard error, through logger: a stand-in keeps it.
printf '#!/bin/sh\ncat >>"%s"\n' "$SCRATCH/syslog" >"$SCRATCH/stand-ins/logger"
# twincatch-notice's stand-in: what it was given, and then the notice file as it is.
cat >"$SCRATCH/stand-ins/twincatch-notice" <<'EOF'
#!/bin/sh
{
  printf 'notice %s\n' "$1"
  printf 'drop %s mode %s lines %s crlf %s\n' "${2%/*}" "$(stat -c %a "$2")" "$(wc -l <"$2")" \
    "$(grep -c "$(printf '\r')\$" "$2")"
  printf 'line10 %s\n' "$(sed -n '10s/\r$//p' "$2")"
} >>"$NOTICE_CALLS"
cat "$1"
EOF
chmod +x "$SCRATCH/stand-ins/logger" "$SCRATCH/stand-ins/twincatch-notice"
PATH=$SCRATCH/stand-ins:$PATH
NOTICE_CALLS=$SCRATCH/notice-calls
TMPDIR=$SCRATCH/tmp
export NOTICE_CALLS TMPDIR

# caller NAME HANDLE: WWIV's DOOR.SYS for a new user with Bob Baker's phone, and logon run
# from the BBS root as WWIV runs it.
caller() {
  awk -v name="$1" -v handle="$2" 'NR == 10 { $0 = name } NR == 36 { $0 = handle } { print }' \
    "$running" >"$root/e/1/temp/door.sys"
  : >"$SCRATCH/syslog"
  : >"$NOTICE_CALLS"
  recorded_run "$root" "$door/logon" e/1/temp/door.sys 1
  check_empty "$SCRATCH/err"
  [ -z "$(ls -A "$SCRATCH/tmp")" ] || fail "the drop-file copy was left behind: $(ls -A "$SCRATCH/tmp")"
}

# A new user with a notice from an earlier catch in the folder: nothing shown, nothing logged,
# and the old notice is gone.
printf 'an earlier caller\r\n' >"$door/notice1.msg"
caller "Bob Baker" BOBBY
check_empty "$SCRATCH/out"
check_empty "$SCRATCH/syslog"
check_empty "$NOTICE_CALLS"
check_missing "$door/notice1.msg"
check_lines "$door/numbers.dat" 1

# A second account: twincatch-notice gets this call's notice and a CR LF copy of all 52 lines
# that only this user may read, with the caller's name on line 10; what it writes is what the
# caller gets, and the door's console is not there; the trash can is left alone.
caller "Gail Green" GAILG
check_bytes "$NOTICE_CALLS" 'notice notice1.msg\ndrop %s mode 600 lines 52 crlf 52\nline10 Gail Green\n' \
  "$SCRATCH/tmp"
cmp -s "$SCRATCH/out" "$door/notice1.msg" || fail "the caller did not get the notice: $(show "$SCRATCH/out")"
check_line "$door/notice1.msg" 9 "    @X0BZeze's Duza Varovo caught Gail Green trying to create a second account"
check_bytes "$root/gfiles/trashcan.txt" 'sysop\nadmin\n'

# Lockout mode: the names in trashcan.txt at the end of the call, with its LF line ends.
awk 'NR == 5 { $0 = "Y\r" } { print }' "$door/node1.cfg" >"$door/node1.new" && mv "$door/node1.new" "$door/node1.cfg"
caller "Hank Hill" HANKH
grep -q 'caught Hank Hill trying' "$SCRATCH/out" || fail "no notice in lockout mode: $(show "$SCRATCH/out")"
check_bytes "$root/gfiles/trashcan.txt" 'sysop\nadmin\nHank Hill\nHANKH\n'
check_bytes "$door/lockout.lst" 'Hank Hill\r\nHANKH\r\n'
echo "$test_name: passed"
