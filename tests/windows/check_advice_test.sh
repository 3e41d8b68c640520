#!/usr/bin/env bash
# twincatch-check's advice on the Windows build, under wine: Windows commands (type nul >>,
# attrib -r, Notepad), never touch, unix2dos, chmod or twincatch-logon; each command it gives is
# run with cmd.exe on its board, and the finding is then gone and the door does what was wanted.
#
#   check_advice_test.sh WINDOWS_CHECK WINE PREFIX TESTDATA
set -euo pipefail
check=$1 wine=$2 prefix=$3 testdata=$4
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
work=$(mktemp -d "${TMPDIR:-/tmp}/twincatch-check-windows.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# board NAME: a fresh copy of the clean board in $work/NAME, as $node.
board() {
  node="$work/$1"
  mkdir -p "$node"
  cp "$testdata/check/clean/"* "$node/"
}
run_check() {  # run_check ARGUMENT...: the check's output, CR LF made LF, into $out
  out=$(cd "$node" && "$wine" "$check" "$@" </dev/null 2>&1 | tr -d '\r') || true
}
# The command of the finding that holds TEXT: its action's last parenthesis.
command_of() {
  printf '%s\n' "$out" | grep -F -- "$1" | head -1 | sed -n 's/.* -- .*(\([^()]*\))$/\1/p'
}
no_posix_advice() {  # no_posix_advice WHAT
  for tool in touch unix2dos chmod twincatch-logon; do
    if printf '%s\n' "$out" | grep -q -- "$tool"; then fail "$1: advice names $tool: $out"; fi
  done
}
apply() {  # apply COMMAND: run with cmd.exe in the node
  (cd "$node" && "$wine" cmd /c "$1" </dev/null >/dev/null 2>&1) || fail "'$1' failed"
}

# A missing register: type nul >> numbers.dat makes it, and the caller is then a new user.
board register-missing
rm "$node/numbers.dat"
run_check door.cfg
no_posix_advice "register missing"
command=$(command_of "the register does not exist")
[ "$command" = "type nul >> numbers.dat" ] || fail "register missing: advice '$command': $out"
apply "$command"
run_check door.cfg
printf '%s\n' "$out" | grep -q "the register does not exist" && fail "register still missing: $out"
printf '%s\n' "$out" | grep -q 'home phone "214-555-0134" is a new user' ||
  fail "after type nul: not a new user: $out"

# A read-only catch log: attrib -r, and the caught caller is then caught.
board caught-log-read-only
sed 's/^214-555-0134\r$/972-555-0101\r/' "$testdata/check/clean/DOOR.SYS" >"$node/DOOR.SYS"
(cd "$node" && "$wine" cmd /c "attrib +r caught.log" </dev/null >/dev/null 2>&1)
run_check door.cfg
no_posix_advice "read-only catch log"
command=$(command_of "the catch log is read-only")
case $command in
  "attrib -r "*caught.log) ;;
  *) fail "read-only catch log: advice '$command': $out" ;;
esac
[ -n "$command" ] && apply "$command"
run_check door.cfg
printf '%s\n' "$out" | grep -q "read-only" && fail "catch log still read-only: $out"
printf '%s\n' "$out" | grep -q 'home phone "972-555-0101" is caught by numbers.dat:1' ||
  fail "after attrib -r: not caught: $out"

# LF line ends in the configuration and the drop file: Notepad and the host's recipe.
board line-ends
printf 'DOOR.SYS\nCAUGHT.TXT\nLOCKOUT.LST\n\nY\n\n\n' >"$node/door.cfg"
run_check door.cfg
no_posix_advice "LF configuration"
printf '%s\n' "$out" | grep -q "open it in Notepad" || fail "LF configuration: no Notepad: $out"
board drop-file-lf
tr -d '\r' <"$testdata/check/clean/DOOR.SYS" >"$node/DOOR.SYS"
run_check door.cfg
no_posix_advice "LF drop file"
printf '%s\n' "$out" | grep -q "README.txt" || fail "LF drop file: no recipe: $out"

# A configuration Notepad saved as UTF-8 with a byte-order mark: Save As, ANSI.
board byte-order-mark
cp "$testdata/check/config-byte-order-mark/door.cfg" "$node/door.cfg"
run_check door.cfg
no_posix_advice "byte-order mark"
printf '%s\n' "$out" | grep -q "Encoding ANSI" || fail "byte-order mark: no ANSI: $out"

# A door run at every logon: the hosts' new-user events, no twincatch-logon.
board every-logon
cp "$testdata/check/caught-own-record/caught.log" "$node/caught.log"
run_check door.cfg
no_posix_advice "door at every logon"
printf '%s\n' "$out" | grep -q "EVENT_NEWUSER" || fail "door at every logon: no new-user event: $out"

# --user is a POSIX option: a bad command line here.
board user
status=0
(cd "$node" && "$wine" "$check" --user bbs door.cfg </dev/null >/dev/null 2>&1) || status=$?
[ "$status" = 2 ] || fail "--user ended with $status, not 2"

[ "$failures" = 0 ] && echo "twincatch-check's Windows advice: all held"
exit $((failures > 0))
