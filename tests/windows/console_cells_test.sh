#!/usr/bin/env bash
# Runs the cell-console test inside a terminal: wine gives a program a console only when it
# starts on one, and tmux is that terminal here.
#   console_cells_test.sh WINE_RUN... UNIT_TESTS
set -euo pipefail
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/twincatch-cells.XXXXXX")
session="twincatch-cells-$$"
trap 'tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"' EXIT
printf '%q ' "$@" >"$work/command"
tmux new-session -d -s "$session" -x 80 -y 25 \
  "$(cat "$work/command") --gtest_filter='CellConsole.*' >'$work/out' 2>&1; echo \$? >'$work/status'"
for _ in $(seq 1 600); do
  [ -e "$work/status" ] && break
  sleep 0.1
done
cat "$work/out" 2>/dev/null || true
[ -e "$work/status" ] || { echo "the test did not end within a minute"; exit 1; }
grep -q '^\[  PASSED  \] 1 test' "$work/out" || exit 1
exit "$(cat "$work/status")"
