# Shared by the host, install and package tests (POSIX sh). Each test sources it, makes its
# scratch directory with scratch_dir and calls check_* helpers; the first failed check ends
# the test with a message saying what was expected and what was found.

set -u
LC_ALL=C
export LC_ALL
TZ=UTC
export TZ
# libfaketime is preloaded before the sanitizer runtime in sanitizer builds.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
export ASAN_OPTIONS

# The clock of every recorded run: stamps 14:05 and 03-07.
FAKETIME_AT='@2001-03-07 14:05:00'
# The library itself, preloaded: the faketime command keeps a semaphore per process id in
# /dev/shm, and one left behind by a killed run makes a later run with that id fail. The build
# found it in the machine's multiarch folder.
FAKETIME_LIBRARY=${TWINCATCH_FAKETIME_LIBRARY:-}
[ -f "$FAKETIME_LIBRARY" ] || FAKETIME_LIBRARY=

CR=$(printf '\r')

test_name=${0##*/}

fail() {
  printf '%s: FAILED: %s\n' "$test_name" "$*" >&2
  exit 1
}

# scratch_dir: a fresh directory with a short name (the door sees paths in 8.3 form), removed
# when the test ends.
scratch_dir() {
  SCRATCH=$(mktemp -d /tmp/hstXXXXX) || fail "cannot make a scratch directory"
  trap 'rm -rf "$SCRATCH"' EXIT
}

# show FILE: its bytes, for a failure message.
show() {
  if [ ! -e "$1" ]; then echo "(no file $1)"; elif [ ! -s "$1" ]; then echo "(empty)"; else od -An -c "$1" | head -20; fi
}

# check_bytes FILE PRINTF-FORMAT [ARGS...]: FILE holds exactly the bytes printf makes.
check_bytes() {
  file=$1
  shift
  # shellcheck disable=SC2059
  printf "$@" >"$SCRATCH/.expected"
  if ! cmp -s "$SCRATCH/.expected" "$file"; then
    fail "$file: expected bytes:
$(show "$SCRATCH/.expected")
found:
$(show "$file")$(door_said)"
  fi
}

check_missing() {
  [ ! -e "$1" ] || fail "$1 should not exist; it holds:
$(show "$1")$(door_said)"
}

check_empty() {
  [ -f "$1" ] && [ ! -s "$1" ] || fail "$1 should be an empty file:
$(show "$1")$(door_said)"
}

# check_sysop_lines FILE PATTERN...: FILE holds one line for each shell pattern, in order, and
# nothing else: what a catch and a lockout tell the sysop on standard error.
check_sysop_lines() {
  file=$1
  shift
  [ "$(wc -l <"$file")" -eq "$#" ] || {
    fail "$file should hold $# line(s) for the sysop:
$(show "$file")$(door_said)"
    return
  }
  n=1
  for pattern in "$@"; do
    got=$(sed -n "${n}p" "$file")
    # shellcheck disable=SC2254
    case $got in
      $pattern) ;;
      *) fail "$file line $n: expected '$pattern', found:
$got$(door_said)" ;;
    esac
    n=$((n + 1))
  done
}

# caught_line NAME ALIAS PHONE RECORD: the pattern of a catch's line on standard error, at line 1
# of the register.
caught_line() {
  printf 'twincatch: caught: "%s" a.k.a. "%s" with home phone "%s" on file at /*/numbers.dat:1 "%s"' \
    "$1" "$2" "$3" "$4"
}

# locked_out_line NAME ALIAS: the pattern of a lockout's line on standard error.
locked_out_line() {
  printf 'twincatch: locked out: "%s" and alias "%s" added to the lockout list "*" (/*)' "$1" "$2"
}

# check_line FILE N TEXT: line N of FILE is TEXT followed by CR LF.
check_line() {
  got=$(sed -n "$2p" "$1")
  [ "$got" = "$3$CR" ] || fail "$1 line $2: expected '$3' CR LF, found:
$(printf '%s\n' "$got" | od -An -c)$(door_said)"
}

# check_lines FILE N: FILE has N lines, each ending with CR LF.
check_lines() {
  lines=$(wc -l <"$1")
  crlf=$(grep -c "$CR\$" "$1")
  [ "$lines" -eq "$2" ] && [ "$crlf" -eq "$2" ] ||
    fail "$1: expected $2 lines ending with CR LF, found $lines lines, $crlf with CR LF"
}

# What the last recorded run printed, for failure messages: until the door is complete its
# reports explain most failures.
LAST_OUT=
LAST_ERR=
door_said() {
  for f in $LAST_OUT $LAST_ERR; do
    [ -f "$f" ] && [ -s "$f" ] && printf '\n%s of the last run:\n%s' "${f##*/}" "$(od -An -c "$f" | head -8)"
  done
}

# check_report FILE MESSAGE: FILE holds the failure report line for MESSAGE between CR LF pairs.
check_report() {
  grep -q "^$2 in module Vaze0001 at address [0-9A-F]\{4\}:[0-9A-F]\{4\}$CR\$" "$1" ||
    fail "$1: expected the report '$2 in module Vaze0001 at address XXXX:XXXX' CR LF, found:
$(show "$1")"
}

# check_stderr_report FILE MESSAGE: the one line the door writes on standard error (the step and
# file that follow the report are the door's own tests').
check_stderr_report() {
  [ "$(wc -l <"$1")" -eq 1 ] &&
    grep -q "^twincatch: $2 in module Vaze0001 at address [0-9A-F]\{4\}:[0-9A-F]\{4\}\(; .*\)\{0,1\}\$" "$1" ||
    fail "$1: expected one line 'twincatch: $2 in module Vaze0001 at address XXXX:XXXX', found:
$(show "$1")"
}

# snapshot DIR: names and contents of every file under DIR, to show that a run changed nothing.
snapshot() {
  (cd "$1" && find . -type f | sort | while read -r f; do
    printf '%s ' "$f"
    cksum <"$f"
  done)
}

# recorded_run DIR COMMAND...: runs COMMAND in DIR on the fixed clock, standard input from
# /dev/null, standard output into $RUN_STDOUT ($SCRATCH/out unless set; /dev/null as some
# hosts give it) and standard error into $SCRATCH/err.
recorded_run() {
  dir=$1
  shift
  LAST_OUT=${RUN_STDOUT:-$SCRATCH/out}
  LAST_ERR=$SCRATCH/err
  (cd "$dir" && LD_PRELOAD=$FAKETIME_LIBRARY FAKETIME=$FAKETIME_AT exec "$@") \
    </dev/null >"$LAST_OUT" 2>"$LAST_ERR"
}

# run DIR PROGRAM ARGUMENT...: runs PROGRAM in DIR, through $RUNNER where the test has one (the
# Windows build under wine), standard input from /dev/null; its exit status in $status, its
# output in $SCRATCH/out and $SCRATCH/err, with a Windows program's CRs taken off.
run() {
  dir=$1
  shift
  status=0
  # shellcheck disable=SC2086
  (cd "$dir" && exec ${RUNNER:-} "$@") </dev/null >"$SCRATCH/out" 2>"$SCRATCH/err" || status=$?
  if [ -n "${RUNNER:-}" ]; then
    for f in out err; do
      tr -d '\r' <"$SCRATCH/$f" >"$SCRATCH/$f.lf" && mv "$SCRATCH/$f.lf" "$SCRATCH/$f"
    done
  fi
}

# bin_dir: $SCRATCH/bin with the script and the built programs side by side, first on PATH, as
# an installation puts them.
bin_dir() {
  mkdir -p "$SCRATCH/bin"
  cp "$TWINCATCH_SOURCE_DIR/scripts/twincatch-logon" "$SCRATCH/bin/"
  ln -s "$TWINCATCH_BINARY" "$SCRATCH/bin/twincatch"
  ln -s "${TWINCATCH_LOCKOUT_COPY:?}" "$SCRATCH/bin/twincatch-lockout-copy"
  [ -z "${TWINCATCH_NOTICE_BINARY:-}" ] || ln -s "$TWINCATCH_NOTICE_BINARY" "$SCRATCH/bin/twincatch-notice"
  PATH=$SCRATCH/bin:$PATH
  export PATH
}

need_vars() {
  for v in "$@"; do
    eval "[ -n \"\${$v:-}\" ]" || fail "$v is not set (run the test through ctest)"
  done
}
