#!/usr/bin/env bash
# twincatch-check's advice on the Windows build, under wine: Windows commands (type nul >>,
# attrib -r, Notepad), never touch, unix2dos, chmod or twincatch-logon; each command it gives is
# run with cmd.exe on its board, each Notepad edit made as the bytes Notepad would save, and the
# finding is then gone, no other appears, and the door does what was wanted.
#
#   check_advice_test.sh WINDOWS_CHECK WINE PREFIX TESTDATA
set -euo pipefail
check=$1 wine=$2 prefix=$3 testdata=$4
. "$(dirname "$0")/lib.sh"
wine_environment "$prefix"
work=$(mktemp -d "${TMPDIR:-/tmp}/twincatch-check-windows.XXXXXX")
trap 'rm -rf "$work"' EXIT
# grep -q leaves at its first match, and the printf still writing the next line into the pipe
# then ends with SIGPIPE, which pipefail takes for a failed check: this one reads to the end.
grep_q() { grep "$@" >/dev/null; }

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
    if printf '%s\n' "$out" | grep_q -- "$tool"; then fail "$1: advice names $tool: $out"; fi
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
printf '%s\n' "$out" | grep_q "the register does not exist" && fail "register still missing: $out"
printf '%s\n' "$out" | grep_q 'home phone "214-555-0134" is a new user' ||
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
printf '%s\n' "$out" | grep_q "read-only" && fail "catch log still read-only: $out"
printf '%s\n' "$out" | grep_q 'home phone "972-555-0101" is caught by numbers.dat:1' ||
  fail "after attrib -r: not caught: $out"

# LF line ends in the configuration and the drop file: Notepad and the host's recipe.
board line-ends
printf 'DOOR.SYS\nCAUGHT.TXT\nLOCKOUT.LST\n\nY\n\n\n' >"$node/door.cfg"
run_check door.cfg
no_posix_advice "LF configuration"
printf '%s\n' "$out" | grep_q "open it in Notepad" || fail "LF configuration: no Notepad: $out"
board drop-file-lf
tr -d '\r' <"$testdata/check/clean/DOOR.SYS" >"$node/DOOR.SYS"
run_check door.cfg
no_posix_advice "LF drop file"
printf '%s\n' "$out" | grep_q "README.txt" || fail "LF drop file: no recipe: $out"

# A configuration Notepad saved as UTF-8 with a byte-order mark: Save As, ANSI.
board byte-order-mark
cp "$testdata/check/config-byte-order-mark/door.cfg" "$node/door.cfg"
run_check door.cfg
no_posix_advice "byte-order mark"
printf '%s\n' "$out" | grep_q "Encoding ANSI" || fail "byte-order mark: no ANSI: $out"

# A door run at every logon: the hosts' new-user events, no twincatch-logon.
board every-logon
cp "$testdata/check/caught-own-record/caught.log" "$node/caught.log"
run_check door.cfg
no_posix_advice "door at every logon"
printf '%s\n' "$out" | grep_q "EVENT_NEWUSER" || fail "door at every logon: no new-user event: $out"

# mended BOARD FINDING PHONE VERDICT: after the advice, the check no longer says FINDING, says
# nothing new, and the door does VERDICT for a caller with PHONE.
unnumbered() { sed 's/^\([^: ]*\):[0-9]*: /\1: /'; }
mended() {
  local before=$out
  run_check door.cfg
  printf '%s\n' "$out" | grep_q -F -- "$2" && fail "$1: still there: $out"
  while IFS= read -r line; do
    case $line in *": the door now: "* | "twincatch-check: "*) continue ;; esac
    # A finding that only moved, as a line above it was deleted, is no new one.
    printf '%s\n' "$before" | unnumbered | grep_q -xF -- "$(printf '%s\n' "$line" | unnumbered)" ||
      fail "$1: new: $line"
  done <<<"$out"
  sed "12s/.*/$3\r/" "$testdata/check/clean/DOOR.SYS" >"$node/CALLER.SYS"
  run_check --drop CALLER.SYS door.cfg
  printf '%s\n' "$out" | grep_q -F -- "home phone \"$3\" $4" || fail "$1: not '$4': $out"
}
# advised BOARD FINDING ADVICE: the finding is there and gives ADVICE, with no POSIX tool.
advised() {
  board "$1"
  cp -r "$testdata/check/$1/." "$node/"
  run_check door.cfg
  no_posix_advice "$1"
  printf '%s\n' "$out" | grep -F -- "$2" | grep_q -F -- "$3" || fail "$1: not '$3': $out"
}

# Two registers whose names differ only in case: the command keeps the one the door reads, with
# the other's records after its own.
advised register-two-spellings "differ only in letter case" \
  "(type NUMBERS.DAT >> numbers.dat && del NUMBERS.DAT)"
apply "type NUMBERS.DAT >> numbers.dat && del NUMBERS.DAT"
mended register-two-spellings "differ only in letter case" 972-555-0101 "is caught by numbers.dat:1"

# Notepad cannot run here. Each Notepad advice is applied as the bytes its edit and its Save As
# leave (ANSI, CR LF): the same edit made with sed or iconv.
advised config-lf "its lines end with LF alone" \
  "open it in Notepad and save it with Windows (CR LF) line ends and the ANSI encoding"
sed -i 's/$/\r/' "$node/door.cfg"
mended config-lf "LF alone" 214-555-0134 "is a new user"

advised config-byte-order-mark "a byte-order mark" \
  "open it in Notepad and save it again with Save As, Encoding ANSI"
sed -i '1s/^\xEF\xBB\xBF//' "$node/door.cfg"
mended config-byte-order-mark "byte-order mark" 214-555-0134 "is a new user"

advised config-utf16 "saved as UTF-16" \
  "open it in Notepad and save it again with Save As, Encoding ANSI"
iconv -f UTF-16 -t CP1252 "$node/door.cfg" >"$node/door.ansi" && mv "$node/door.ansi" "$node/door.cfg"
mended config-utf16 "UTF-16" 214-555-0134 "is a new user"

# Notepad shows a line end of LF alone as a line end and saves every line with CR LF.
advised register-lf "joined by line ends of LF alone" \
  "open it in Notepad, end each line where an editor shows it, delete empty lines, and save it"
sed -i -e 's/\r*$/\r/' -e '/^\r$/d' "$node/numbers.dat"
mended register-lf "joined by line ends" 214-555-0111 "is caught by numbers.dat:3"

advised register-end-mark "a byte 26 (Ctrl-Z)" \
  "open it in Notepad, delete the character shown at that line, and save it"
sed -i 's/\x1A//g' "$node/numbers.dat"
mended register-end-mark "byte 26" 214-555-0134 "is caught by numbers.dat:3"

advised register-duplicate "the same first 12 characters" "(open it in Notepad and delete line 3)"
sed -i 3d "$node/numbers.dat"
mended register-duplicate "the same first 12" 972-555-0101 "is caught by numbers.dat:1"

# Three duplicates in a row: one finding, one edit for all of them.
advised register-duplicate-run "lines 3 to 5, 3 lines, have the same first 12 characters" \
  "(open it in Notepad and delete lines 3 to 5)"
sed -i 3,5d "$node/numbers.dat"
mended register-duplicate-run "lines 3 to 5" 469-555-0142 "is caught by numbers.dat:3"

advised register-placeholder "looks like a placeholder" "(open it in Notepad and delete line 3)"
sed -i 3d "$node/numbers.dat"
mended register-placeholder "placeholder" 000-000-0000 "is a new user"

# Records of a phone the host wrote without dashes: its twin on line 3 is deleted in Notepad and
# the phone on line 2 written as the host writes it, after which it catches again.
advised register-dead-records "written nnnnnnnnnn" \
  "write the phone at the start of each of those lines as nnn-nnn-nnnn"
printf '%s\n' "$out" | grep -F "has the digits of line 2" | grep_q -F "(open it in Notepad and delete line 3)" ||
  fail "register-dead-records: no Notepad deletion of the twin: $out"
sed -i -e 3d -e '2s/^5125550101/512-555-0101/' "$node/numbers.dat"
mended register-dead-records "written nnnnnnnnnn" 512-555-0101 "is caught by numbers.dat:2"

# A register saved with a byte-order mark or migrated in other phone forms: Notepad's Save As
# ANSI, and the phones written as the host writes them.
advised register-byte-order-mark "saved as UTF-8 with a byte-order mark" \
  "open it in Notepad and save it again with Save As, Encoding ANSI"
sed -i '1s/^\xEF\xBB\xBF//' "$node/numbers.dat"
mended register-byte-order-mark "byte-order mark" 972-555-0101 "is caught by numbers.dat:1"
advised register-other-form "written nnn/nnn-nnnn" \
  "write the phone at the start of each of those lines as nnn-nnn-nnnn"
sed -i -e 's#^\([0-9]\{3\}\)/#\1-#' -e 's#^(469) 555#469-555#' "$node/numbers.dat"
mended register-other-form "written nnn/nnn-nnnn" 469-555-0142 "is caught by numbers.dat:3"

# Seven entries with commas and no line end after the last: Enter at its end in Notepad.
advised config-commas-no-line-end "no line end after it" \
  "open it in Notepad, press Enter at the end of its last line"
printf '\r\n' >>"$node/door.cfg"
mended config-commas-no-line-end "no line end after it" 214-555-0134 "is a new user"

# Between calls there is no DOOR.SYS: not judged, and no problem.
board between-calls
rm "$node/DOOR.SYS"
status=0
out=$(cd "$node" && "$wine" "$check" door.cfg </dev/null 2>&1 | tr -d '\r') || status=$?
[ "$status" = 0 ] || fail "between calls: exit status $status: $out"
printf '%s\n' "$out" | grep_q -F "door.cfg: the door now: not judged: there is no drop file DOOR.SYS now" ||
  fail "between calls: $out"

# Boards whose exact output is the same on both builds: the expected output of the POSIX tests.
exactly() {  # exactly NAME STATUS ARGUMENT...: on board $node, testdata's NAME output and STATUS
  local name=$1 wanted=$2 status=0 expected
  shift 2
  out=$(cd "$node" && "$wine" "$check" "$@" </dev/null 2>"$work/stderr" | tr -d '\r') ||
    status=$?
  [ "$status" = "$wanted" ] || fail "$name: exit status $status, not $wanted"
  [ -s "$work/stderr" ] && fail "$name: standard error: $(cat "$work/stderr")"
  expected=$(cat "$testdata/check/expected/$name.txt")
  [ "$out" = "$expected" ] || fail "$name: output differs:
$out
expected:
$expected"
}
# Lockout entries twincatch-lockout-copy held back for review are hints; the one it has not
# seen yet stays a problem.
board lockout-held-for-review
cp "$testdata/check/lockout-held-for-review/"* "$node/"
exactly lockout-held-for-review 1 door.cfg
# A board whose recipe starts the door through twincatch-logon: its copy between calls, and
# the host's LF DOOR.SYS of a call given with --drop.
board drop-file-logon-between-calls
rm "$node/DOOR.SYS"
cp "$testdata/../examples/hosts/wwiv/logon" "$node/"
printf 'door1.sys\r\nCAUGHT.TXT\r\nLOCKOUT.LST\r\n\r\nY\r\n\r\n\r\n' >"$node/node1.cfg"
exactly drop-file-logon-between-calls 0 node1.cfg
cp "$testdata/hosts/wwiv-5.9-running/door.sys" "$node/kept.sys"
exactly drop-file-logon-given 0 --drop kept.sys node1.cfg

# A returning caller caught by their own record: the hosts' new-user events, no twincatch-logon.
advised caught-returning-caller "is on their call 2" "Synchronet: event = EVENT_NEWUSER"
# The same, with the record in another form: caught once it is rewritten as advised.
advised caught-returning-caller-other-form "catches them once the findings above are followed" \
  "Synchronet: event = EVENT_NEWUSER"

# One line of seven entries ended by LF alone: the door reads them all, a hint.
advised config-commas-lf "the door still reads the same seven entries" \
  "open it in Notepad and save it with Windows (CR LF) line ends and the ANSI encoding"
printf '%s\n' "$out" | grep_q -F "no problem, 1 hint" || fail "config-commas-lf: not a hint: $out"
sed -i 's/$/\r/' "$node/door.cfg"
mended config-commas-lf "LF alone" 214-555-0134 "is a new user"

# The lockout flag moved to entry 6 by a comma in a path and a line too few: the entries
# written one per line in Notepad, the flag fifth.
advised config-lockout-flag-moved "the lockout flag moved from entry 5" \
  "write seven entries, one per line, the lockout flag fifth"
printf 'DOOR.SYS\r\nCAUGHT.TXT\r\nLOCKOUT.LST\r\n\r\nY\r\n\r\n\r\n' >"$node/door.cfg"
mended config-lockout-flag-moved "the lockout flag moved" 972-555-0101 \
  "is caught by numbers.dat:1: the door adds a catch record to caught.log and rewrites the notice CAUGHT.TXT, and adds both names to the lockout list LOCKOUT.LST"

# A register line too long for the door's reader, after an empty line: Notepad ends the lines
# and the two lines go.
board register-line-too-long
{ printf '972-555-0101 ANN LEE\r\n\r\n'; head -c 40000 /dev/zero | tr '\0' 9; printf '\r\n'; } \
  >"$node/numbers.dat"
run_check door.cfg
no_posix_advice register-line-too-long
printf '%s\n' "$out" | grep -F "reading the register here" |
  grep_q -F "delete empty lines and any line of 32,767 characters or more" ||
  fail "register-line-too-long: no Notepad advice: $out"
sed -i -e 's/\r*$/\r/' -e '/^\r$/d' -e '/^[^\r]\{32767\}/d' "$node/numbers.dat"
mended register-line-too-long "reading the register here" 972-555-0101 "is caught by numbers.dat:1"

# The host recipe for an LF drop file: its effect, a DOOR.SYS with CR LF line ends.
board drop-file-lf-recipe
tr -d '\r' <"$testdata/check/clean/DOOR.SYS" >"$node/DOOR.SYS"
run_check door.cfg
sed -i 's/$/\r/' "$node/DOOR.SYS"
mended drop-file-lf-recipe "LF alone" 214-555-0134 "is a new user"

# The command line: --help lists this system's options only, --version answers, and --user (a
# POSIX option) and an unknown option are refused with the usage, exit status 2, before any
# file is read.
board command-line
listing=$(ls -l --time-style=full-iso "$node")
command_line() {  # command_line EXPECTED_STATUS ARGUMENT...: output and error into $out, $err
  local expected=$1 status=0
  shift
  out=$(cd "$node" && "$wine" "$check" "$@" </dev/null 2>"$work/stderr" | tr -d '\r') || status=$?
  err=$(tr -d '\r' <"$work/stderr")
  [ "$status" = "$expected" ] || fail "$*: exit status $status, not $expected: $out$err"
}
command_line 0 --help
[ "$(printf '%s\n' "$out" | head -1)" = "usage: twincatch-check [--drop FILE] [--phone-form=FORM] CONFIG..." ] ||
  fail "--help: usage line: $out"
printf '%s\n' "$out" | grep_q -- "--drop FILE" || fail "--help: no --drop: $out"
printf '%s\n' "$out" | grep_q -- "--user" && fail "--help lists --user: $out"
command_line 0 --version
[ "$out" = "twincatch-check $(sed -n 's/^project(twincatch VERSION \([0-9.]*\).*/\1/p' \
  "$testdata/../CMakeLists.txt")" ] || fail "--version: '$out'"
command_line 2 --user bbs door.cfg
[ "$(printf '%s\n' "$err" | head -2)" = "twincatch-check: --user is for POSIX systems: run the check as that user
usage: twincatch-check [--drop FILE] [--phone-form=FORM] CONFIG..." ] || fail "--user: $err"
command_line 2 --bogus
[ "$(printf '%s\n' "$err" | head -2)" = "twincatch-check: unknown option --bogus
usage: twincatch-check [--drop FILE] [--phone-form=FORM] CONFIG..." ] || fail "--bogus: $err"
[ -z "$out" ] || fail "--bogus wrote to standard output: $out"
[ "$(ls -l --time-style=full-iso "$node")" = "$listing" ] || fail "the command line touched the board"

# A phone typed freely: the hint names logon.bat's door line with --phone-form; the door run so
# catches the second account that typed ANN LEE's 972-555-0101 as (972)5550101, and the check
# with the same option finds nothing more.
board phone-form
sed 's/^214-555-0134\r$/(972)5550101\r/' "$testdata/check/clean/DOOR.SYS" >"$node/DOOR.SYS"
run_check door.cfg
no_posix_advice "phone typed freely"
printf '%s\n' "$out" | grep -F 'hint: the home phone "(972)5550101" is written as the caller typed it' |
  grep_q -F 'in logon.bat: twincatch.exe --phone-form=nnn-nnn-nnnn node1.cfg' ||
  fail "phone typed freely: no hint naming logon.bat: $out"
run_check --phone-form=nnn-nnn-nnnn door.cfg
printf '%s\n' "$out" | grep_q 'hint:' && fail "phone form: still a hint: $out"
printf '%s\n' "$out" | grep_q 'home phone "972-555-0101" is caught by numbers.dat:1' ||
  fail "phone form: the check does not catch the second account: $out"
log_before=$(wc -l <"$node/caught.log")
(cd "$node" && "$wine" "$(dirname "$check")/twincatch.exe" --phone-form=nnn-nnn-nnnn door.cfg \
  </dev/null >/dev/null 2>&1) || true
[ "$(wc -l <"$node/caught.log")" = $((log_before + 1)) ] &&
  tail -1 "$node/caught.log" | grep_q '^JANE ROE a.k.a., JR using 972-555-0101 got caught on ' ||
  fail "phone form: the door did not catch the second account: $(tail -1 "$node/caught.log")"

[ "$failures" = 0 ] && echo "twincatch-check's Windows advice: all held"
exit $((failures > 0))
