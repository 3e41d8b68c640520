#!/bin/sh
# twincatch-logon run by the shell named in $1 (dash, bash), with a stand-in door beside it
# that records how it was run: line-end conversion, the refusals, and the hand-over.
. "$(dirname "$0")/lib.sh"
need_vars TWINCATCH_SOURCE_DIR
SH=${1:?usage: wrapper_test.sh SHELL}
command -v "$SH" >/dev/null || fail "$SH is not installed"
test_name="wrapper_test.sh ($SH)"
scratch_dir

bin=$SCRATCH/bin
mkdir -p "$bin" "$SCRATCH/node" "$SCRATCH/host"
cp "$TWINCATCH_SOURCE_DIR/scripts/twincatch-logon" "$bin/"
# The stand-in door: answers --version as the door does; else records its arguments, its
# directory, the copy it was given and the copy's permission bits.
cat >"$bin/twincatch" <<'EOF'
#!/bin/sh
[ "$*" = --version ] && { echo 'twincatch 7.7.7'; exit 0; }
printf '%s\n' "$#" "$@" >ran.args
pwd >ran.dir
cp copy.sys ran.copy 2>/dev/null
ls -l copy.sys 2>/dev/null | cut -c1-10 >ran.mode
umask >ran.umask
exit 0
EOF
chmod +x "$bin/twincatch"
node=$SCRATCH/node
from=$SCRATCH/host/DOOR.SYS

# logon FROM TO CONFIG: the wrapper run by $SH in the node, standard error into $SCRATCH/err.
logon() {
  (cd "$node" && umask 022 && exec "$SH" "$bin/twincatch-logon" "$@") </dev/null \
    >"$SCRATCH/out" 2>"$SCRATCH/err"
}

# convert INPUT-FORMAT EXPECTED-FORMAT: the copy the door is given holds the expected bytes.
convert() {
  # shellcheck disable=SC2059
  printf "$1" >"$from"
  rm -f "$node"/ran.*
  logon "$from" copy.sys node1.cfg || fail "wrapper exited with $? on $(show "$from")"
  [ -e "$node/ran.args" ] || fail "the door did not run; stderr: $(cat "$SCRATCH/err")"
  check_bytes "$node/ran.copy" "$2"
  check_empty "$SCRATCH/err"
  check_empty "$SCRATCH/out"
}

# Line ends, one case per row: LF lines gain their CR, CR LF lines stay, a last line without
# an end gets CR LF, one ending in a lone CR gets its LF, other bytes pass unchanged.
convert 'a\nb\nc\n' 'a\r\nb\r\nc\r\n'
convert 'a\r\nb\r\nc\r\n' 'a\r\nb\r\nc\r\n'
convert 'a\r\nb\nc' 'a\r\nb\r\nc\r\n'
convert 'a\nb\r' 'a\r\nb\r\n'
convert '\n\n' '\r\n\r\n'
convert '' ''
convert 'x\r\r\ny\n' 'x\r\r\ny\r\n'
convert 'mid\rline\n' 'mid\rline\r\n'
convert 'Jos\351 \033[2J\t"q",%%s\\n $(id)\n\032\n' \
  'Jos\351 \033[2J\t"q",%%s\\n $(id)\r\n\032\r\n'

# The hand-over: the door beside the wrapper, run in the current directory with CONFIG as its
# only argument, the copy readable by its owner only and gone after the run.
check_bytes "$node/ran.args" '1\nnode1.cfg\n'
check_bytes "$node/ran.dir" '%s\n' "$node"
check_bytes "$node/ran.mode" '%s\n' '-rw-------'
check_bytes "$node/ran.umask" '0022\n'
check_missing "$node/copy.sys"
ls -A "$node" | grep -q '^\.twincatch' && fail "a temporary file was left in $node"

# A real host's file, byte for byte through the conversion.
cp "$TWINCATCH_SOURCE_DIR/testdata/hosts/wwiv/door.sys" "$from"
rm -f "$node"/ran.*
logon "$from" copy.sys node1.cfg || fail "wrapper failed on WWIV's door.sys"
[ "$(wc -l <"$node/ran.copy")" -eq 52 ] && [ "$(grep -c "$CR\$" "$node/ran.copy")" -eq 52 ] ||
  fail "WWIV's door.sys did not become 52 CR LF lines"
tr -d '\r' <"$node/ran.copy" | cmp -s - "$from" || fail "the copy differs from WWIV's door.sys"

# Arguments with blanks and a leading dash are paths, not options.
mkdir -p "$SCRATCH/host/with blank"
printf 'a\n' >"$SCRATCH/host/with blank/-x.sys"
rm -f "$node"/ran.*
logon "$SCRATCH/host/with blank/-x.sys" ./-copy.sys "-n 1.cfg" || fail "blanks: exit $?"
check_bytes "$node/ran.args" '1\n-n 1.cfg\n'

# Converted in place when TO is FROM: the host's file is kept.
printf 'a\nb\n' >"$node/copy.sys"
rm -f "$node"/ran.*
logon copy.sys copy.sys node1.cfg || fail "in place: exit $?"
check_bytes "$node/ran.copy" 'a\r\nb\r\n'
check_bytes "$node/copy.sys" 'a\r\nb\r\n'
rm -f "$node/copy.sys"

# refused CASE EXPECTED-STATUS STDERR-PATTERN ARGS...: one line on standard error, the status,
# and the door not run.
refused() {
  what=$1 want=$2 pattern=$3
  shift 3
  rm -f "$node"/ran.*
  logon "$@"
  status=$?
  [ "$status" -eq "$want" ] || fail "$what: exit status $status, expected $want"
  [ "$(wc -l <"$SCRATCH/err")" -eq 1 ] && grep -q "^twincatch-logon: $pattern" "$SCRATCH/err" ||
    fail "$what: expected one line 'twincatch-logon: $pattern...' on stderr, found:
$(cat "$SCRATCH/err")"
  check_missing "$node/ran.args"
  check_empty "$SCRATCH/out"
}

printf 'a\n' >"$from"
refused "missing FROM" 1 "no drop file at $SCRATCH/host/none" "$SCRATCH/host/none" copy.sys c
refused "FROM a directory" 1 "no drop file" "$SCRATCH/host" copy.sys c
refused "too few arguments" 2 "usage" "$from" copy.sys
refused "too many arguments" 2 "usage" "$from" copy.sys c d
refused "an option it does not know" 2 "unknown option --first-call; usage: twincatch-logon " \
  --first-call "$from" copy.sys c
refused "an option after --" 2 "usage" -- --first-call-only "$from" copy.sys c
# Every refusal names its files and folders by their full paths, relative ones too.
node_path=$(cd "$node" && pwd -P)
refused "TO in a missing directory" 1 \
  "cannot write in $node_path/nodir for $node_path/nodir/copy.sys$" "$from" ./nodir/copy.sys c
refused "a relative FROM missing" 1 "no drop file at $node_path/none.sys$" none.sys copy.sys c
refused "TO a directory" 1 "the copy's path" "$from" "$SCRATCH/host" c
check_missing "$node/copy.sys"

# Under Synchronet, which logs each line of standard error after the program's name, the
# script's lines leave its own name out.
rm -f "$node"/ran.*
(cd "$node" && SBBSNODE=/sbbs/node1/ SBBSCTRL=/sbbs/ctrl/ exec "$SH" "$bin/twincatch-logon" \
  none.sys copy.sys c) </dev/null >"$SCRATCH/out" 2>"$SCRATCH/err"
[ "$(cat "$SCRATCH/err")" = "no drop file at $node_path/none.sys" ] ||
  fail "under Synchronet: stderr was: $(cat "$SCRATCH/err")"

# --phone-form is handed to the door before CONFIG, with --first-call-only in either order (a
# first call: line 16, times on, is 1).
awk 'BEGIN { for (i = 1; i <= 52; i++) print (i == 16 ? 1 : "x") }' >"$from"
for options in "--phone-form=nnn-nnn-nnnn" "--first-call-only --phone-form=nnn-nnn-nnnn" \
  "--phone-form=nnn-nnn-nnnn --first-call-only"; do
  rm -f "$node"/ran.*
  # shellcheck disable=SC2086
  logon $options "$from" copy.sys node1.cfg || fail "$options: exit $?"
  check_bytes "$node/ran.args" '2\n--phone-form=nnn-nnn-nnnn\nnode1.cfg\n'
done

# A copy that fails half-way (file-size limit, as a full disk would): the previous TO stays as
# it was, no temporary file is left, the door does not run.
printf 'old\r\n' >"$node/copy.sys"
awk 'BEGIN { for (i = 0; i < 3000; i++) print "line of a long drop file" }' >"$from"
rm -f "$node"/ran.*
(
  trap '' XFSZ
  ulimit -f 1
  cd "$node" && exec "$SH" "$bin/twincatch-logon" "$from" copy.sys c
) </dev/null >"$SCRATCH/out" 2>"$SCRATCH/err"
status=$?
[ "$status" -eq 1 ] || fail "failed copy: exit status $status, expected 1"
grep -q "^twincatch-logon: copying $from to $node_path/copy.sys failed" "$SCRATCH/err" ||
  fail "failed copy: stderr was: $(cat "$SCRATCH/err")"
check_bytes "$node/copy.sys" 'old\r\n'
check_missing "$node/ran.args"
ls -A "$node" | grep -q '^\.twincatch' && fail "failed copy left a temporary file"
rm -f "$node/copy.sys"

# --first-call-only: the door runs on a caller's first call only, by DOOR.SYS line 16 (times on)
# 0 or 1, as the real hosts wrote it; any other call is skipped with one line on standard
# error and one in the system log (a stand-in logger on PATH records it), exit status 0.
# Without the option every call runs.
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"$LOGGED"\n' >"$bin/logger"
chmod +x "$bin/logger"
LOGGED=$SCRATCH/logged
export LOGGED
# first_call HOST-FILE TIMES-ON ran|skipped OPTION [SHOWN]
first_call() {
  awk -v times="$2" 'NR == 16 { $0 = times } { print }' \
    "$TWINCATCH_SOURCE_DIR/testdata/hosts/$1" >"$from"
  rm -f "$node"/ran.* "$LOGGED"
  # shellcheck disable=SC2086
  (cd "$node" && PATH=$bin:$PATH exec "$SH" "$bin/twincatch-logon" $4 "$from" copy.sys node1.cfg) \
    </dev/null >"$SCRATCH/out" 2>"$SCRATCH/err" || fail "$1 times on $2: exit status $?"
  check_empty "$SCRATCH/out"
  if [ "$3" = ran ]; then
    [ -e "$node/ran.args" ] || fail "$1 times on $2 $4: the door did not run: $(cat "$SCRATCH/err")"
    check_empty "$SCRATCH/err"
    check_missing "$LOGGED"
  else
    check_missing "$node/ran.args"
    check_missing "$node/copy.sys"
    line="twincatch-logon: skipped the door for $from: DOOR.SYS line 16 (times on) is $5, not a first call (--first-call-only)"
    check_bytes "$SCRATCH/err" '%s\n' "$line"
    check_bytes "$LOGGED" '%s\n' -t twincatch -- "$line"
  fi
}
for host in synchronet-3.22-running/DOOR.SYS wwiv-5.9-running/door.sys; do
  sed -n 16p "$TWINCATCH_SOURCE_DIR/testdata/hosts/$host" | grep -qx 1 ||
    fail "$host: line 16 is not the 1 of a first call"
  first_call "$host" 1 ran --first-call-only
  first_call "$host" 2 skipped --first-call-only 2
  first_call "$host" 2 ran ""
done
first_call synchronet-3.22-running/DOOR.SYS 0 ran --first-call-only
first_call wwiv-5.9-running/door.sys 117 skipped --first-call-only 117
first_call wwiv-5.9-running/door.sys "$(printf '1\033[2J')" skipped --first-call-only "not a number"
first_call wwiv-5.9-running/door.sys "" skipped --first-call-only "not a number"

# --help and --version: the answer on standard output, exit status 0, nothing run, written or
# logged; the version is the door's.
# asked OPTION FIRST-LINE
asked() {
  rm -f "$node"/ran.* "$LOGGED"
  (cd "$node" && PATH=$bin:$PATH exec "$SH" "$bin/twincatch-logon" "$1") </dev/null \
    >"$SCRATCH/out" 2>"$SCRATCH/err" || fail "$1: exit status $?"
  [ "$(sed -n 1p "$SCRATCH/out")" = "$2" ] || fail "$1 printed: $(cat "$SCRATCH/out")"
  check_empty "$SCRATCH/err"
  check_missing "$LOGGED"
  [ -z "$(ls -A "$node")" ] || fail "$1 left files in the node: $(ls -A "$node")"
}
asked --help "usage: twincatch-logon [--first-call-only] [--phone-form=FORM] FROM TO CONFIG (FROM: the host's DOOR.SYS; TO: the drop-file path in CONFIG)"
asked -h "usage: twincatch-logon [--first-call-only] [--phone-form=FORM] FROM TO CONFIG (FROM: the host's DOOR.SYS; TO: the drop-file path in CONFIG)"
asked --version "twincatch-logon 7.7.7"
rm -f "$bin/logger"

# No door beside the wrapper: the one on PATH runs.
mkdir -p "$SCRATCH/alone" "$SCRATCH/onpath"
cp "$bin/twincatch-logon" "$SCRATCH/alone/"
cp "$bin/twincatch" "$SCRATCH/onpath/"
printf 'a\n' >"$from"
rm -f "$node"/ran.*
(cd "$node" && PATH=$SCRATCH/onpath:$PATH exec "$SH" "$SCRATCH/alone/twincatch-logon" \
  "$from" copy.sys node1.cfg) </dev/null >/dev/null 2>"$SCRATCH/err" || fail "PATH: exit $?"
check_bytes "$node/ran.copy" 'a\r\n'
# ... and with none anywhere, a message and no run.
refused_path() {
  (cd "$node" && PATH=/nonexistent exec "$(command -v "$SH")" \
    "$SCRATCH/alone/twincatch-logon" "$from" copy.sys c) </dev/null >/dev/null 2>"$SCRATCH/err"
}
refused_path && fail "no door anywhere: exit status 0"
grep -q '^twincatch-logon: twincatch is neither beside' "$SCRATCH/err" ||
  fail "no door anywhere: stderr was: $(cat "$SCRATCH/err")"
check_missing "$node/copy.sys"
# ... and --version cannot say one.
(cd "$node" && PATH=/nonexistent exec "$(command -v "$SH")" "$SCRATCH/alone/twincatch-logon" \
  --version) </dev/null >"$SCRATCH/out" 2>"$SCRATCH/err" && fail "--version without a door: exit 0"
check_empty "$SCRATCH/out"
grep -q '^twincatch-logon: cannot tell the version' "$SCRATCH/err" ||
  fail "--version without a door: stderr was: $(cat "$SCRATCH/err")"

echo "$test_name: passed"
