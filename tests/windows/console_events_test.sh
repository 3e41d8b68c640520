#!/usr/bin/env bash
# The console's break and close events, sent to the Windows door under wine as the system sends
# them (console_event.exe): one that comes while the register is held, from its scan to the
# new-user record, ends the run right after the record; one that comes where nothing is being
# written ends it there. Either way the files are whole, standard error and the Application
# event log (a warning: wine shows it on its eventlog warn channel) say what ended the run, and
# the next run is right. Ctrl-C ends nothing. The door stops where it is wanted by writing a
# caller name longer than the pipe its standard output is on, which is not read until the event
# has gone.
#
#   console_events_test.sh WINDOWS_DOOR CONSOLE_EVENT WINE PREFIX TESTDATA
set -euo pipefail
door=$1 sender=$2 wine=$3 prefix=$4 testdata=$5
. "$(dirname "$0")/lib.sh"
wine_environment "$prefix"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/twincatch-events.XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$scratch"' EXIT
windows_door="Z:$(printf '%s' "$door" | tr / '\\')"

phone=214-555-0134
name=$(printf '%20000s' '' | tr ' ' N)  # far longer than the pipe takes at once
old_record=$'214-555-0100 OLD CALLER of PLANO, TX at 10:00 on 01-01\r'
caller_record=$'214-555-0134 JOHN DOE of DALLAS, TX at 14:05 on 03-07\r'
old_catch=$'OLD CALLER a.k.a., OC using 214-555-0100 got caught on 01-01 at 10:00\r'
old_notice=$'the old notice\r'
old_lockout=$'OLD CALLER\r\nOC\r'
stamp='[0-9][0-9]'
record_pattern="^214-555-0134 $name of DALLAS, TX at $stamp:$stamp on $stamp-$stamp"$'\r$'
catch_pattern="^$name a\\.k\\.a\\., JR using 214-555-0134 got caught on $stamp-$stamp at $stamp:$stamp"$'\r$'

# node FOLDER REGISTER...: a board in lockout mode whose register holds the lines given, with a
# CAUGHT.LOG, a notice and a lockout list of one entry each.
node() {
  local folder=$1
  shift
  mkdir "$folder"
  door_configuration DOOR.SYS NOTICE.TXT LOCKOUT.TXT Y >"$folder/door.cfg"
  caller_drop_file "$name" "DALLAS, TX" "$phone" JR <"$testdata/door/DOOR.SYS" >"$folder/DOOR.SYS"
  printf '%s\n' "$@" >"$folder/NUMBERS.DAT"
  printf '%s\n' "$old_catch" >"$folder/CAUGHT.LOG"
  printf '%s\n' "$old_notice" >"$folder/NOTICE.TXT"
  printf '%s\n' "$old_lockout" >"$folder/LOCKOUT.TXT"
}

# same FOLDER FILE TEXT: FILE holds the lines of TEXT, nothing else.
same() {
  local held
  held=$(cat "$1/$2"; echo .)
  [ "$held" = "$3"$'\n.' ] || fail "$1: $2 holds $(head -c 200 "$1/$2" | od -c | head -5)..."
}

# line_like FOLDER FILE NUMBER PATTERN: line NUMBER of FILE matches PATTERN (CR included).
line_like() {
  local line
  line=$(sed -n "$3p" "$1/$2")
  [[ $line =~ $4 ]] || fail "$1: line $3 of $2 is ${line:0:60}... (${#line} characters)"
}

# line_is FOLDER FILE NUMBER TEXT: line NUMBER of FILE is TEXT (CR included).
line_is() {
  [ "$(sed -n "$3p" "$1/$2")" = "$4" ] || fail "$1: line $3 of $2 is not '$4'"
}

# shown FOLDER OUTPUT: the door's standard output ends with the new caller's whole message.
shown() {
  local text
  text=$(cat "$2"; echo .)
  [[ $text == *"$name"*" is a legitmate new user.  Adding to phone # to NUMBERS.DAT."$'\r\n.' ]] ||
    fail "$1: standard output does not end with the new caller's message"
}

# lines FOLDER FILE COUNT: FILE is COUNT whole lines.
lines() {
  local count
  count=$(wc -l <"$1/$2")
  [ "$count" = "$3" ] || fail "$1: $2 has $count lines, not $3"
  [ -z "$(tail -c 1 "$1/$2")" ] || fail "$1: $2 ends in the middle of a line"
}

# send FOLDER EVENT: the door run on FOLDER's board, EVENT sent where it stops; sent.txt says
# what the sender saw, err.txt the door's standard error with wine's eventlog messages.
send() {
  (cd "$1" && WINEDEBUG=-all,warn+eventlog,err+eventlog "$wine" "$sender" "$2" ../out-"${1##*/}" \
    "$windows_door" door.cfg >../sent-"${1##*/}" 2>../err-"${1##*/}") || true
}

# ended FOLDER WORDS: the run was ended by the event: the door's one line on standard error and
# one warning event, both with WORDS.
ended() {
  local folder=$1 words=$2 base=${1##*/} got
  got=$(tr -d '\r' <"$scratch/err-$base" | grep -v ':eventlog:' || true)
  [ "$got" = "twincatch: $words" ] || fail "$folder: standard error reads '$got'"
  grep -q $'^twincatch: .*\r$' "$scratch/err-$base" || fail "$folder: its line does not end in CR LF"
  got=$(sed -n 's/^[0-9a-f]*:\([a-z]*\):eventlog:ReportEventW L"\(.*\)"\r*$/\1 \2/p' \
    "$scratch/err-$base")
  [ "$got" = "warn $words" ] || fail "$folder: the events read '$got', not one warning '$words'"
}

# then FOLDER: the next run on the board, no event: exit 0.
then_run() {
  (cd "$1" && "$wine" "$door" door.cfg </dev/null >/dev/null 2>"$scratch/next-${1##*/}") ||
    fail "$1: the next run failed: $(tr -d '\r' <"$scratch/next-${1##*/}")"
}

# (a) While the register is held, from the scan to the new-user record: the event waits, the
# record is written whole, the run ends right after it.
for row in "break|ended by Ctrl-Break" "close|ended by the console's close"; do
  event=${row%%|*} words=${row#*|}
  folder=$scratch/held-$event
  node "$folder" "$old_record"
  send "$folder" "$event"
  sent=$(tr -d '\r' <"$scratch/sent-held-$event")
  [ "$sent" = "event $event: thread waiting, program running; exit 0" ] ||
    fail "$folder: the event was not held off while the register was: $sent"
  ended "$folder" "$words"
  lines "$folder" NUMBERS.DAT 2
  line_is "$folder" NUMBERS.DAT 1 "$old_record"
  line_like "$folder" NUMBERS.DAT 2 "$record_pattern"
  same "$folder" CAUGHT.LOG "$old_catch"
  same "$folder" NOTICE.TXT "$old_notice"
  same "$folder" LOCKOUT.TXT "$old_lockout"
  # The caller's whole message had gone out before the record: the pipe held the run there.
  shown "$folder" "$scratch/out-held-$event"
  # The next run finds the record: a catch, every file whole.
  then_run "$folder"
  lines "$folder" NUMBERS.DAT 2
  lines "$folder" CAUGHT.LOG 2
  line_like "$folder" CAUGHT.LOG 2 "$catch_pattern"
  grep -q "$name trying to create a second account" "$folder/NOTICE.TXT" ||
    fail "$folder: the next run's notice does not name the caller"
  same "$folder" LOCKOUT.TXT "$old_lockout"$'\n'"$name"$'\r\nJR\r'
  echo "held, $event: $sent"
done

# (b) Where nothing is being written: a catch stopped showing the caller's message, before any
# file of the catch is opened. The run ends at once and every file stays as it was.
for row in "break|ended by Ctrl-Break" "close|ended by the console's close"; do
  event=${row%%|*} words=${row#*|}
  folder=$scratch/idle-$event
  node "$folder" "$old_record" "$caller_record"
  send "$folder" "$event"
  sent=$(tr -d '\r' <"$scratch/sent-idle-$event")
  [ "$sent" = "event $event: thread ended, program ended; exit 0" ] ||
    fail "$folder: the run did not end at once: $sent"
  ended "$folder" "$words"
  same "$folder" NUMBERS.DAT "$old_record"$'\n'"$caller_record"
  same "$folder" CAUGHT.LOG "$old_catch"
  same "$folder" NOTICE.TXT "$old_notice"
  same "$folder" LOCKOUT.TXT "$old_lockout"
  then_run "$folder"
  lines "$folder" CAUGHT.LOG 2
  line_like "$folder" CAUGHT.LOG 2 "$catch_pattern"
  same "$folder" LOCKOUT.TXT "$old_lockout"$'\n'"$name"$'\r\nJR\r'
  echo "idle, $event: $sent"
done

# Ctrl-C ends nothing: sent while the register is held, the run goes on to its normal end.
folder=$scratch/ctrl-c
node "$folder" "$old_record"
send "$folder" c
sent=$(tr -d '\r' <"$scratch/sent-ctrl-c")
[ "$sent" = "event c: thread ended, program running; exit 0" ] ||
  fail "$folder: Ctrl-C was not let pass: $sent"
got=$(grep -v ':eventlog:' "$scratch/err-ctrl-c" || true)
[ -z "$got" ] || fail "$folder: standard error reads '$got'"
! grep -q ':eventlog:' "$scratch/err-ctrl-c" || fail "$folder: an event was reported"
lines "$folder" NUMBERS.DAT 2
line_is "$folder" NUMBERS.DAT 1 "$old_record"
line_like "$folder" NUMBERS.DAT 2 "$record_pattern"
shown "$folder" "$scratch/out-ctrl-c"
same "$folder" CAUGHT.LOG "$old_catch"
echo "Ctrl-C: $sent"

if [ "$failures" -eq 0 ]; then echo "5 passed, 0 failed"; else echo "$failures failed"; exit 1; fi
