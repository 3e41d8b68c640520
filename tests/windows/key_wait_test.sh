#!/usr/bin/env bash
# The key wait of the Windows door on a console (wine's, on a tmux terminal): after a failure it
# waits; an arrow key or a function key ends the wait, and nothing of the key's sequence is
# left for the shell that reads next. (wine's console reads the terminal's bytes itself and
# hands the door key events, so the last check shows that the two together leave nothing.)
#   key_wait_test.sh WINDOWS_DOOR WINE PREFIX TESTDATA
set -euo pipefail
door=$1 wine=$2 prefix=$3 testdata=$4
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/twincatch-key.XXXXXX")
session="twincatch-key-$$"
trap 'tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"' EXIT
. "$(dirname "$0")/lib.sh"
wine_environment "$prefix"  # and, below, spelt out for the shell in tmux
for key in Up F5; do
  node="$work/$key"
  mkdir -p "$node"
  door_configuration DOOR.SYS NOTICE.TXT LOCKOUT.TXT N >"$node/door.cfg"
  cp "$testdata/door/DOOR.SYS" "$node/DOOR.SYS"  # no NUMBERS.DAT: the run fails
  tmux kill-session -t "$session" 2>/dev/null || true
  tmux new-session -d -s "$session" -x 80 -y 25 "cd '$node' && WINEPREFIX='$WINEPREFIX' \
WINEDEBUG='$WINEDEBUG' WINEDLLOVERRIDES='$WINEDLLOVERRIDES' LC_ALL='$LC_ALL' '$wine' '$door' door.cfg; echo \$? >'$node/status'; read -r -t 2 rest; \
printf '[%s]' \"\$rest\" >'$node/left'; sleep 30"
  sleep 3
  [ ! -e "$node/status" ] || fail "$key: the door did not wait for a key"
  tmux send-keys -t "$session" "$key"
  for _ in $(seq 1 100); do [ -e "$node/left" ] && break; sleep 0.1; done
  [ "$(cat "$node/status" 2>/dev/null)" = 0 ] || fail "$key: the door did not end with status 0 after the key"
  [ "$(cat "$node/left" 2>/dev/null)" = "[]" ] ||
    fail "$key: the shell after the door read $(cat "$node/left" 2>/dev/null | od -c | head -2)"
  echo "$key: the wait ended, left behind: $(cat "$node/left" 2>/dev/null)"
done
# The zip's logon.bat runs the door with its input on nul: the same failure at the console
# ends at once, with no key pressed, so that it never holds the node.
node="$work/logon bat"
mkdir -p "$node"
door_configuration DOOR.SYS NOTICE.TXT LOCKOUT.TXT N >"$node/node1.cfg"
cp "$testdata/door/DOOR.SYS" "$node/DOOR.SYS"  # no NUMBERS.DAT: the run fails
cp "$door" "$node/twincatch.exe"
sed 's/$/\r/' "$testdata/../windows/logon.bat" >"$node/logon.bat"
tmux kill-session -t "$session" 2>/dev/null || true
tmux new-session -d -s "$session" -x 80 -y 25 "cd '$node' && WINEPREFIX='$WINEPREFIX' \
WINEDEBUG='$WINEDEBUG' WINEDLLOVERRIDES='$WINEDLLOVERRIDES' LC_ALL='$LC_ALL' '$wine' cmd /c logon.bat 1; echo \$? >'$node/status'; sleep 30"
for _ in $(seq 1 150); do [ -e "$node/status" ] && break; sleep 0.1; done
screen=$(tmux capture-pane -p -t "$session")
if [ -e "$node/status" ]; then
  [[ $screen == *"File not found in module Vaze0001"* ]] ||
    fail "logon.bat: the failure report is not on the console: $screen"
  [[ $screen != *"Hit any key"* ]] || fail "logon.bat: the door asked for a key"
  echo "logon.bat: the failed run ended by itself"
else
  fail "logon.bat: the door still waits after 15 s: $screen"
fi
if [ "$failures" -eq 0 ]; then echo "1 passed, 0 failed"; else echo "0 passed, 1 failed"; exit 1; fi
