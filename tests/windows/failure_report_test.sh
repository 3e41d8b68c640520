#!/usr/bin/env bash
# Where a failure of the Windows door leaves its trace: the report's address maps, through the
# mingw addr2line and the program's image base, to the door's call that failed; and the report
# with its context goes to the Application event log (wine shows a reported event on its
# eventlog debug channel, which is how this test reads it). A catch's lines go there too, as
# information events.
#
#   failure_report_test.sh WINDOWS_DOOR WINE PREFIX ADDR2LINE OBJDUMP TESTDATA
set -euo pipefail
door=$1 wine=$2 prefix=$3 addr2line=$4 objdump=$5 testdata=$6
. "$(dirname "$0")/lib.sh"
wine_environment "$prefix"
node=$(mktemp -d "${TMPDIR:-/tmp}/twincatch-report.XXXXXX")
trap 'rm -rf "$node"' EXIT
door_configuration DOOR.SYS NOTICE.TXT LOCKOUT.TXT N >"$node/door.cfg"
cp "$testdata/door/DOOR.SYS" "$node/DOOR.SYS"
# No NUMBERS.DAT: the register scan's open fails.
(cd "$node" && WINEDEBUG=-all,err+eventlog "$wine" "$door" door.cfg </dev/null >"$node/out" 2>"$node/err") || true

report=$(tr -d '\r' <"$node/out" | grep ' in module Vaze0001 at address ' || true)
[ -n "$report" ] || fail "no failure report on standard output: $(cat "$node/out")"
location=$(printf '%s' "$report" | sed -n 's/.* at address \([0-9A-F]\{4\}:[0-9A-F]\{4\}\)$/\1/p')
base=$("$objdump" -p "$door" | awk '$1 == "ImageBase" { print $2 }' | sed 's/^0*//')
# The register's open, the call that fails here.
source_dir=$testdata/..
source=door/number_register.cc
line=$(grep -n 'open_channel_held(run, kRegisterName, channel,' \
  "$source_dir/$source" | cut -d: -f1)
[ -n "$line" ] || fail "$source no longer opens the register for reading where this test looks"

# The door's manual in the zip gives the command for a cmd.exe reader with the sum already
# made: the image base it names is this build's, its example's sum is right, and the command,
# run as given with this run's address in place of the example's, names the register's open.
manual=$(dirname "$door")/text/twincatch.txt
[ -f "$manual" ] || fail "no rendered manual at $manual"
text=$(tr -d '\r' <"$manual" | tr -s ' \n' '  ')
said_base=$(printf '%s' "$text" | sed -n 's/.*with the image base \([0-9A-F]*\) of this build.*/\1/p')
[ "$said_base" = "$base" ] || fail "twincatch.txt gives the image base '$said_base', this build has $base"
example=$(printf '%s' "$text" | sed -n 's/.*the address 0000:\([0-9A-F]\{4\}\) is mapped by.*/\1/p')
given=$(tr -d '\r' <"$manual" | grep '^ *x86_64-w64-mingw32-addr2line ' | sed 's/^ *//' || true)
summed=$(printf '%s\n' "$given" | sed -n 's/.* 0x\([0-9A-F]*\)$/\1/p')
[ -n "$example" ] && [ -n "$summed" ] || fail "twincatch.txt gives no example address and command: $given"
[ "$(printf '%X' $((0x$base + 0x$example - 1)))" = "$summed" ] ||
  fail "twincatch.txt maps 0000:$example with 0x$summed, not the image base plus it less one"
real=$(printf '%X' $((0x$base + 0x${location%:*}${location#*:} - 1)))
run=$(printf '%s\n' "$given" | sed "s|x86_64-w64-mingw32-addr2line|$addr2line|; s|twincatch\.exe|$door|; s|0x$summed\$|0x$real|")
mapped=$($run 2>&1) || fail "twincatch.txt's addr2line line failed: $mapped"
if printf '%s\n' "$mapped" | sed 's/ (discriminator [0-9]*)$//' | grep -q "/$source:$line\$"; then
  echo "twincatch.txt: address $location maps to $source:$line"
else
  fail "twincatch.txt's addr2line line maps $location to '$mapped', not $source:$line"
fi
# Its event ID is the one the door reports with (the code's, which the build renders).
grep -q "event ID $(sed -n 's/^constexpr DWORD kEventId = \([0-9]*\);$/\1/p' \
  "$source_dir/textio/host/host_windows_process.cc"), level Error" <<EOF_TEXT || fail "twincatch.txt gives another event ID"
$text
EOF_TEXT

# The event: the same report and context as standard error's line, once.
line=$(grep '^twincatch: File not found' "$node/err" | sed 's/^twincatch: //; s/\r$//' || true)
[ -n "$line" ] || fail "no report on standard error: $(cat "$node/err")"
# A Windows program's line on standard error ends with CR LF, as its other output does.
grep -q $'^twincatch: File not found.*[^\r]$' "$node/err" &&
  fail "the report's line on standard error does not end with CR LF: $(grep '^twincatch: ' "$node/err" | od -c | tail -3)"
events=$(grep -c 'err:eventlog:ReportEventW' "$node/err" || true)
[ "$events" = 1 ] || fail "$events error events reported, not 1"
event=$(sed -n 's/.*err:eventlog:ReportEventW L"\(.*\)"$/\1/p' "$node/err" | sed 's/\\"/"/g; s/\\\\/\\/g')
[ -n "$line" ] && [ "$event" = "$line" ] || fail "the event reads '$event', standard error '$line'"
[ -z "$event" ] || echo "event: $event"

# A catch in lockout mode: two information events (wine's eventlog trace channel; errors go to
# err, warnings to warn), the catch and the lockout, each the line standard error gets.
catch=$node/catch
mkdir "$catch"
door_configuration DOOR.SYS NOTICE.TXT LOCKOUT.TXT Y >"$catch/door.cfg"
cp "$testdata/door/DOOR.SYS" "$catch/DOOR.SYS"
printf '214-555-0134 JOHN DOE of DALLAS, TX at 14:05 on 03-07\r\n' >"$catch/numbers.dat"
(cd "$catch" && WINEDEBUG=-all,trace+eventlog,warn+eventlog,err+eventlog "$wine" "$door" door.cfg \
  </dev/null >"$catch/out" 2>"$catch/err") || true
events=$(sed -n 's/.*trace:eventlog:ReportEventW L"\(.*\)"\r*$/\1/p' "$catch/err" |
  sed 's/\\"/"/g; s/\\\\/\\/g')
lines=$(tr -d '\r' <"$catch/err" | sed -n 's/^twincatch: //p')
others=$(grep -c ':eventlog:' "$catch/err" || true)
where=$(cd "$catch" && "$wine" winepath -w "$catch/numbers.dat" 2>/dev/null | tr -d '\r')
expected="caught: \"JANE ROE\" a.k.a. \"JR\" with home phone \"214-555-0134\" on file at $where:1 \"214-555-0134 JOHN DOE of DALLAS, TX at 14:05 on 03-07\"
locked out: \"JANE ROE\" and alias \"JR\" added to the lockout list \"LOCKOUT.TXT\" (${where%numbers.dat}LOCKOUT.TXT)"
[ "$events" = "$expected" ] || fail "the catch's events read:
$events
expected:
$expected"
[ "$others" = 2 ] || fail "$others events reported for the catch, not 2: $(cat "$catch/err")"
[ "$lines" = "$expected" ] || fail "standard error reads '$lines', the events '$events'"
[ -n "$events" ] && printf 'events:\n%s\n' "$events"

if [ "$failures" -eq 0 ]; then echo "2 passed, 0 failed"; else echo "$failures failed"; exit 1; fi
