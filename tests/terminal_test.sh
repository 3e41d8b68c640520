#!/usr/bin/env bash
# The door on a real terminal: tmux at 80x25, the screen read back with capture-pane.
# Usage: terminal_test.sh DOOR_BINARY SOURCE_DIR NOTICE_BINARY. Exits 77 (skipped) when tmux
# is missing.
set -euo pipefail
binary=$1
source_dir=$2
notice_binary=$3
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed: skipped"; exit 77; }

work=$(mktemp -d)
socket="twincatch-terminal-$$"
printf 'set -g status off\nset -g history-limit 0\n' >"$work/tmux.conf"
tm() { LC_ALL=C.UTF-8 tmux -L "$socket" -f "$work/tmux.conf" "$@"; }
cleanup() {
  tm kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() {  # check NAME ACTUAL EXPECTED
  if [ "$2" == "$3" ]; then
    echo "ok: $1"
  else
    echo "FAILED: $1"
    printf '  expected: %q\n  actual:   %q\n' "$3" "$2"
    failures=$((failures + 1))
  fi
}
check_match() {  # check_match NAME ACTUAL EXTENDED_REGEX
  if printf '%s' "$2" | grep -Eq "$3"; then
    echo "ok: $1"
  else
    echo "FAILED: $1"
    printf '  expected to match: %s\n  actual: %q\n' "$3" "$2"
    failures=$((failures + 1))
  fi
}

# A node: the bundled example with its user name replaced (printf %b escapes) and, unless
# asked for, no NUMBERS.DAT.
make_node() {  # make_node DIR USER_NAME [with-register]
  mkdir -p "$1"
  cp "$source_dir/examples/node/door.cfg" "$1/"
  {
    head -n 9 "$source_dir/examples/node/DOOR.SYS"
    LC_ALL=C printf '%b\r\n' "$2"
    tail -n +11 "$source_dir/examples/node/DOOR.SYS"
  } >"$1/DOOR.SYS"
  if [ "${3:-}" = with-register ]; then : >"$1/numbers.dat"; fi
}

# Starts the door in a new tmux session at 80x25; its exit status lands in DIR/status.
start() {  # start SESSION DIR LOCALE [shell redirections]
  cat >"$2/run.sh" <<RUN
cd '$2'
export LC_ALL=$3
${before_door:-}
'$binary' door.cfg ${4:-}
echo \$? >'$2/status'
${after_door:-}
exec sleep 600
RUN
  tm new-session -d -s "$1" -x 80 -y 25 "sh '$2/run.sh'"
}
screen() { tm capture-pane -p -t "$1"; }
row() { screen "$1" | sed -n "${2}p"; }
row_with_attributes() { tm capture-pane -p -e -t "$1" -S $(($2 - 1)) -E $(($2 - 1)); }
pane() { tm display -p -t "$1" "$2"; }
wait_for_text() {  # wait_for_text SESSION TEXT
  for _ in $(seq 100); do
    if screen "$1" | grep -qF -- "$2"; then return 0; fi
    sleep 0.1
  done
  echo "FAILED: '$2' never appeared; the screen:"
  screen "$1"
  exit 1
}
wait_for_exit() {  # wait_for_exit DIR: the status, or "running" after 5 s
  for _ in $(seq 50); do
    if [ -s "$1/status" ]; then cat "$1/status"; return 0; fi
    sleep 0.1
  done
  echo running
}
blank_rows() {  # blank_rows SESSION FIRST LAST: the rows that are not blank
  screen "$1" | sed -n "${2},${3}p" | grep -c . || true
}

report_pattern='^File not found in module Vaze0001 at address [0-9A-F]{4}:[0-9A-F]{4}$'
prompt="Hit any key to return to system"

# --- a failure at the terminal: no NUMBERS.DAT, reported after the banner ------------------
node=$work/missing
make_node "$node" "JOHN Q CALLER"
start missing "$node" C.UTF-8
wait_for_text missing "$prompt"
check "banner row and the row after it are blank" "$(blank_rows missing 1 2)" 0
report=$(row missing 3)
check_match "report on row 3" "$report" "$report_pattern"
check "blank row after the report" "$(row missing 4)" ""
check "key prompt on row 5" "$(row missing 5)" "$prompt"
check "nothing else on the screen" "$(blank_rows missing 6 25)" 0
check_match "report in the colour the clear left on its row" \
  "$(row_with_attributes missing 3)" $'^\e\\[37m.*File'
check "cursor hidden while the door runs" "$(pane missing '#{cursor_flag}')" 0
check "scroll region rows 1 to 24" "$(pane missing '#{scroll_region_upper} #{scroll_region_lower}')" \
  "0 23"
sleep 1
check "waits for a key" "$(cat "$node/status" 2>/dev/null || echo waiting)" waiting
tm send-keys -t missing x
check "exit status 0 after the key" "$(wait_for_exit "$node")" 0
check "the key is not shown" "$(row missing 5)" "$prompt"
check "cursor shown again at column 1 of row 6" "$(pane missing '#{cursor_flag} #{cursor_x},#{cursor_y}')" \
  "1 0,5"
check "scroll region reset" "$(pane missing '#{scroll_region_upper} #{scroll_region_lower}')" "0 24"
check "no file created" "$(ls "$node" | tr '\n' ' ')" "DOOR.SYS door.cfg run.sh status "

# --- an arrow or a function key ends the wait, and nothing of it is left for the shell ------
# After the door, bash reads what the terminal still holds (for up to 1 s) into DIR/after, hex.
cat >"$work/after.sh" <<'AFTER'
read -r -s -t 1 -n 16 rest
printf '%s' "$rest" | od -An -tx1 | tr -d ' \n' >"$1/after"
touch "$1/after.done"
AFTER
for key in Up F5; do
  node=$work/key-$key
  make_node "$node" "JOHN Q CALLER"
  after_door="bash '$work/after.sh' '$node'" start "key-$key" "$node" C.UTF-8
  wait_for_text "key-$key" "$prompt"
  sleep 0.5
  tm send-keys -t "key-$key" "$key"
  check "$key: the key ends the wait" "$(wait_for_exit "$node")" 0
  for _ in $(seq 30); do
    [ -e "$node/after.done" ] && break
    sleep 0.1
  done
  check "$key: the shell after the door reads nothing" "got[$(cat "$node/after" 2>/dev/null)]" "got[]"
done

# --- a key typed before the prompt does not end the wait -----------------------------------
node=$work/typed-ahead
make_node "$node" "JOHN Q CALLER"
before_door="sleep 1" start typed-ahead "$node" C.UTF-8
sleep 0.3
tm send-keys -t typed-ahead y
wait_for_text typed-ahead "$prompt"
sleep 1
check "typed ahead: still waiting after the prompt" \
  "$(cat "$node/status" 2>/dev/null || echo waiting)" waiting
tm send-keys -t typed-ahead z
check "typed ahead: the next key ends it" "$(wait_for_exit "$node")" 0

# --- the break key ends nothing ------------------------------------------------------------
# Ctrl-C typed at the terminal while the door waits for another node's lock on the register:
# the terminal's SIGINT is not a host's request to end, and the caller is still recorded (the
# shell around the door ignores it, the door is given its own handler).
node=$work/break-key
make_node "$node" "JOHN Q CALLER" with-register
before_door="trap '' INT; (flock -x numbers.dat sleep 0.8 &) ; sleep 0.2" start break-key "$node" C.UTF-8
sleep 0.5
tm send-keys -t break-key C-c
check "break key: the run goes on to its end" "$(wait_for_exit "$node")" 0
check "break key: the caller recorded" \
  "$(grep -c 'JOHN Q CALLER of ' "$node/numbers.dat" 2>/dev/null)" 1

# --- the same failure with standard output redirected to a file --------------------------
node=$work/missing-to-file
make_node "$node" "JOHN Q CALLER"
start to-file "$node" C.UTF-8 ">'$node/out' 2>'$node/err'"
check "exits at once, no key prompt" "$(wait_for_exit "$node")" 0
check "the screen is not drawn" "$(blank_rows to-file 1 25)" 0
check "standard output holds the exact bytes" "$(od -An -c "$node/out" | tr -s ' \n' ' ')" \
  "$(printf '\r\n\r\n%s\r\n' "$report" | od -An -c | tr -s ' \n' ' ')"
check "standard error holds the report line, with its step and file" "$(cat "$node/err")" \
  "twincatch: $report; opening the register \"numbers.dat\" ($node/numbers.dat)"

# --- the same failure with only standard input redirected --------------------------------
node=$work/missing-no-keyboard
make_node "$node" "JOHN Q CALLER"
start no-keyboard "$node" C.UTF-8 "</dev/null"
check "exits at once without a key" "$(wait_for_exit "$node")" 0
check "report shown on row 3" "$(row no-keyboard 3)" "$report"
check "no key prompt" "$(blank_rows no-keyboard 4 25)" 0

# --- caller bytes are shown, never obeyed ----------------------------------------------------
# 23 bytes with the bell: too long for the message to follow on the same row.
name='EVIL\x1b[2J\x1b[31m\x9b1m\x0e\x1b]0;t\x07'
new_user=" is a legitmate new user.  Adding to phone # to NUMBERS.DAT."
for locale in C.UTF-8 C; do
  session=glyphs-$([ "$locale" = C ] && echo c || echo utf8)
  node=$work/$session
  make_node "$node" "$name" with-register
  start "$session" "$node" "$locale"
  check "$locale: normal end at once" "$(wait_for_exit "$node")" 0
  if [ "$locale" = C ]; then shown="EVIL<[2J<[31mc1md<]0;t"; else shown="EVIL←[2J←[31m¢1m♫←]0;t"; fi
  check "$locale: the name as glyphs" "$(row "$session" 2)" "$shown"
  check "$locale: the message on the next row" "$(row "$session" 3)" "$new_user"
  check_match "$locale: the message in yellow" \
    "$(row_with_attributes "$session" 3)" $'^\e\\[93m'
  check "$locale: nothing else on the screen" "$(blank_rows "$session" 4 25)" 0
  check "$locale: cursor at column 1 of row 4" "$(pane "$session" '#{cursor_x},#{cursor_y}')" "0,3"
done
node=$work/glyphs-to-file
make_node "$node" "$name" with-register
(cd "$node" && "$binary" door.cfg >out 2>err </dev/null)
check "redirected: the name's bytes unchanged" "$(od -An -c "$node/out" | tr -s ' \n' ' ')" \
  "$(LC_ALL=C printf '\r\n%b\r\n%s\r\n' "$name" "$new_user" | od -An -c | tr -s ' \n' ' ')"
check "redirected: nothing on standard error" "$(cat "$node/err")" ""

# --- a catch in lockout mode: five silent bells, one blank row, the message blinking ----------
node=$work/lockout
make_node "$node" "JOHN Q CALLER"
printf 'DOOR.SYS\r\nNOTICE.TXT\r\nLOCKOUT.LST\r\n\r\nY\r\n\r\n\r\n' >"$node/door.cfg"
printf '217-555-0142 JOHN Q CALLER of SPRINGFIELD, IL at 10:00 on 01-01\r\n' >"$node/numbers.dat"
start lockout "$node" C.UTF-8
check "lockout: normal end at once" "$(wait_for_exit "$node")" 0
check "lockout: the caught message on row 2" "$(row lockout 2)" \
  "JOHN Q CALLER already has an account!!!!!  Adding record to CAUGHT.LOG."
check "lockout: the bells and code 30 show nothing on row 3" "$(row lockout 3)" ""
check "lockout: the message on row 4" "$(row lockout 4)" \
  "Lockout mode selected.  Adding JOHN Q CALLER to LOCKOUT.LST."
for sgr in 5 96; do  # tmux sends each attribute as its own sequence
  check_match "lockout: the message has SGR $sgr" "$(row_with_attributes lockout 4)" \
    $'^(\e\\[[0-9;]*m)*\e\\['"$sgr"$'m(\e\\[[0-9;]*m)*Lockout'
done
check "lockout: the bells reach the terminal" "$(pane lockout '#{window_bell_flag}')" 1
check "lockout: nothing else on the screen" "$(blank_rows lockout 5 25)" 0
check "lockout: cursor at column 1 of row 5" "$(pane lockout '#{cursor_x},#{cursor_y}')" "0,4"

# --- line feeds in the name scroll the viewport; the bottom row stays blank ------------------
node=$work/scroll
make_node "$node" "$(printf 'L%02d\\n' $(seq 1 29))L30" with-register
start scroll "$node" C.UTF-8
check "scroll: normal end at once" "$(wait_for_exit "$node")" 0
check "scroll: row 1 holds L08" "$(row scroll 1)" "L08"
check "scroll: row 22 holds L29" "$(row scroll 22)" "L29"
check "scroll: row 23 holds the last line of the name and the message" "$(row scroll 23)" \
  "L30$new_user"
check "scroll: rows 24 and 25 blank" "$(blank_rows scroll 24 25)" 0
check "scroll: cursor at column 1 of row 24" "$(pane scroll '#{cursor_x},#{cursor_y}')" "0,23"
check "scroll: no bell without code 7" "$(pane scroll '#{window_bell_flag}')" 0

# --- files on the terminal: DOOR.SYS read from CON, the notice written to it -----------------
# CON is the door's controlling terminal: the door runs in a tmux pane in raw mode, so that the
# pty passes bytes unchanged, with its console output in a file. What the door writes to CON is
# captured as the pane receives it; the drop file is pasted into the pane's input before the
# door runs. Read from a device, byte 26 is data, so the name can carry it to the notice.
bytes() { od -An -tx1 | tr -s ' \n' ' '; }
node=$work/device-files
# 26, DEL and 0x80 to 0x9F at both ends of the range, ESC; 0x7E, 0xA0 and 0xFF are text.
name='N\x1a\x7f\x80\x85\x9b\x9f\x1b[2J~\xa0\xffX'
make_node "$node" "$name" with-register
printf '217-555-0142 JOHN Q CALLER of SPRINGFIELD, IL at 10:00 on 01-01\r\n' >"$node/numbers.dat"
printf 'CON\r\nCON\r\nLOCKOUT.LST\r\n\r\nN\r\n\r\n\r\n' >"$node/door.cfg"
cat >"$node/run.sh" <<RUN
stty raw -echo && touch '$work/con.raw'
while [ ! -e '$work/con.go' ]; do sleep 0.1; done
cd '$node' && timeout --foreground 20 '$binary' door.cfg >out 2>err </dev/null
echo \$? >'$node/status'
exec sleep 600
RUN
tm new-session -d -s con-device -x 80 -y 25 "sh '$node/run.sh'"
for _ in $(seq 50); do
  [ -e "$work/con.raw" ] && break
  sleep 0.1
done
tm pipe-pane -t con-device "cat >'$work/con-device.bytes'"
tm load-buffer -b drop "$node/DOOR.SYS"
tm paste-buffer -r -d -b drop -t con-device
rm "$node/DOOR.SYS" "$node/run.sh"
touch "$work/con.go"
caught="caught N??????[2J~$(printf '\240\377')X trying"
for _ in $(seq 50); do
  grep -q "$caught" "$work/con-device.bytes" 2>/dev/null && [ -s "$node/status" ] && break
  sleep 0.1
done
check "device files: the caller caught" "$(LC_ALL=C grep -c 'already has an account' "$node/out")" 1
# The sysop's line of the catch: every byte that would act in a log or on a terminal escaped,
# the rest (0xA0, 0xFF) as the name has it.
check "device files: the catch's line on standard error, the name escaped" \
  "$(LC_ALL=C cat "$node/err" | bytes)" \
  "$(LC_ALL=C printf '%s%b%s\n' 'twincatch: caught: "N\x1A\x7F\x80\x85\x9B\x9F\x1B[2J~' \
    '\xa0\xff' "X\" a.k.a. \"JQC\" with home phone \"217-555-0142\" on file at $node/numbers.dat:1 \"217-555-0142 JOHN Q CALLER of SPRINGFIELD, IL at 10:00 on 01-01\"" |
    bytes)"
check "device files: the name on disk keeps every byte, 26 included" \
  "$(head -c 24 "$node/caught.log" | bytes)" \
  "$(LC_ALL=C printf '%b a.k.a., ' "$name" | bytes)"
check "device files: the notice's terminal got 16 lines" \
  "$(LC_ALL=C grep -c $'\r$' "$work/con-device.bytes")" 16
check "device files: notice line 9 without 26, DEL, C1 and ESC" \
  "$(LC_ALL=C sed -n 9p "$work/con-device.bytes" | bytes)" \
  "$(LC_ALL=C printf "    @X0BZeze's Duza Varovo %s to create a second account\r\n" "$caught" | bytes)"
check "device files: no file but the door's own created" "$(ls "$node" | tr '\n' ' ')" \
  "caught.log door.cfg err numbers.dat out status "
# A terminal by its own path is a device of the host's, which the door does not open.
tty_path=$(pane con-device '#{pane_tty}')
printf '%s\r\nNOTICE.TXT\r\nLOCKOUT.LST\r\n\r\nN\r\n\r\n\r\n' "$tty_path" >"$node/door.cfg"
(cd "$node" && timeout 20 "$binary" door.cfg >out 2>err </dev/null) || true
check_match "device files: a terminal by its path is refused" "$(cat "$node/err")" \
  "^twincatch: Device unavailable in module .*: a device; the only devices the door opens are NUL and CON$"

# --- standard output a terminal, standard error a file: the report stays on the screen -------
node=$work/stderr-to-file
make_node "$node" "JOHN Q CALLER"
start stderr-to-file "$node" C.UTF-8 "2>'$node/err'"
wait_for_text stderr-to-file "$prompt"
check_match "stderr to a file: the report on row 3" "$(row stderr-to-file 3)" "$report_pattern"
check "stderr to a file: the key prompt on row 5" "$(row stderr-to-file 5)" "$prompt"
# A key that comes before the door's wait begins is discarded: press until one is read.
for _ in $(seq 20); do
  [ -s "$node/status" ] && break
  tm send-keys -t stderr-to-file x
  sleep 0.5
done
check "stderr to a file: exit status 0 after a key" "$(wait_for_exit "$node")" 0
check "stderr to a file: no copy on standard error" "$(od -An -c "$node/err")" ""

# --- twincatch-notice at a terminal: the notice in colour, and @PAUSE@ waits for a key ----------
node=$work/notice
make_node "$node" "JOHN Q CALLER"
printf '217-555-0142 JOHN Q CALLER of SPRINGFIELD, IL at 10:00 on 01-01\r\n' >"$node/numbers.dat"
(cd "$node" && "$binary" door.cfg >/dev/null 2>&1 </dev/null)
cat >"$node/show.sh" <<RUN
cd '$node'
'$notice_binary' --utf8 CAUGHT.TXT DOOR.SYS
echo \$? >'$node/status'
exec sleep 600
RUN
tm new-session -d -s notice -x 80 -y 25 "sh '$node/show.sh'"
wait_for_text notice "Hit any key to continue"
check "notice: cleared, the name put in on row 5" "$(row notice 5)" "TO:      JOHN Q CALLER"
check_match "notice: row 5 in yellow" "$(row_with_attributes notice 5)" $'^\e\\[93m'
check "notice: row 9 without its code" "$(row notice 9)" \
  "    Zeze's Duza Varovo caught JOHN Q CALLER trying to create a second account"
check_match "notice: row 9 in light cyan" "$(row_with_attributes notice 9)" $'\e\\[96m'
check "notice: the prompt on row 16, after line 15" "$(row notice 16)" "Hit any key to continue"
sleep 1
check "notice: waits for a key" "$(cat "$node/status" 2>/dev/null || echo waiting)" waiting
for _ in $(seq 20); do
  [ -s "$node/status" ] && break
  tm send-keys -t notice x
  sleep 0.5
done
check "notice: exit status 0 after a key" "$(wait_for_exit "$node")" 0
check "notice: the prompt erased" "$(row notice 16)" ""

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
