#!/usr/bin/env bash
# Where a failure of the Windows door leaves its trace: the report's address maps, through the
# mingw addr2line and the program's image base, to the door's call that failed; and the report
# with its context goes to the Application event log (wine shows a reported event on its
# eventlog debug channel, which is how this test reads it).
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
location=$(printf '%s' "$report" | sed -n 's/.* at address \([0-9A-F]\{4\}\):\([0-9A-F]\{4\}\)$/\1\2/p')
base=$("$objdump" -p "$door" | awk '$1 == "ImageBase" { print $2 }')
if [ -n "$location" ] && [ -n "$base" ]; then
  # The report holds the return address: the call itself lies one byte before it, and what
  # follows the call may be inlined code of another file.
  mapped=$("$addr2line" -e "$door" "$(printf '0x%x' $((0x$base + 0x$location - 1)))")
  case $mapped in
    */door/number_register.cc:[0-9]*) echo "address $location maps to $mapped" ;;
    *) fail "address $location (image base $base) maps to '$mapped', not the register's open" ;;
  esac
else
  fail "no address in '$report' or no image base"
fi

# The event: the same report and context as standard error's line, once.
line=$(grep '^twincatch: File not found' "$node/err" | sed 's/^twincatch: //' || true)
[ -n "$line" ] || fail "no report on standard error: $(cat "$node/err")"
events=$(grep -c 'err:eventlog:ReportEventW' "$node/err" || true)
[ "$events" = 1 ] || fail "$events error events reported, not 1"
event=$(sed -n 's/.*err:eventlog:ReportEventW L"\(.*\)"$/\1/p' "$node/err" | sed 's/\\"/"/g; s/\\\\/\\/g')
[ -n "$line" ] && [ "$event" = "$line" ] || fail "the event reads '$event', standard error '$line'"
[ -z "$event" ] || echo "event: $event"
if [ "$failures" -eq 0 ]; then echo "1 passed, 0 failed"; else echo "0 passed, 1 failed"; exit 1; fi
