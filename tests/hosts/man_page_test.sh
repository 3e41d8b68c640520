#!/bin/sh
# The man page renders without a single groff warning and has the sections a sysop looks for.
. "$(dirname "$0")/lib.sh"
need_vars TWINCATCH_SOURCE_DIR
scratch_dir
page=$TWINCATCH_SOURCE_DIR/man/twincatch.1
command -v groff >/dev/null || fail "groff is not installed (Debian package groff-base)"

groff -man -ww -Tutf8 -P-cbou "$page" >"$SCRATCH/plain.txt" 2>"$SCRATCH/warnings" ||
  fail "groff failed: $(cat "$SCRATCH/warnings")"
[ ! -s "$SCRATCH/warnings" ] || fail "groff -man -ww warned:
$(cat "$SCRATCH/warnings")"

for section in NAME SYNOPSIS DESCRIPTION CONFIGURATION FILES "CONSOLE AND REDIRECTED OUTPUT" \
  DIAGNOSTICS "EXIT STATUS" EXAMPLES; do
  grep -q "^$section\$" "$SCRATCH/plain.txt" || fail "no section $section in the man page"
done
# Each failure a sysop's setup can cause, with its message exactly as the door prints it.
for entry in "Input past end of file (62)" "File not found (53)" "Path not found (76)" \
  "Bad file name or number (52)" "Bad file name (64)" "Permission denied (70)" \
  "Path/File access error (75)" "Disk full (61)" "Device unavailable (68)"; do
  tr -s ' \n' '  ' <"$SCRATCH/plain.txt" | grep -qF "$entry" ||
    fail "the man page does not explain '$entry'"
done

# The checker's page, as clean.
checker=$TWINCATCH_SOURCE_DIR/man/twincatch-check.1
groff -man -ww -Tutf8 -P-cbou "$checker" >"$SCRATCH/checker.txt" 2>"$SCRATCH/warnings" ||
  fail "groff failed on twincatch-check.1: $(cat "$SCRATCH/warnings")"
[ ! -s "$SCRATCH/warnings" ] || fail "groff -man -ww warned on twincatch-check.1:
$(cat "$SCRATCH/warnings")"
for section in NAME SYNOPSIS DESCRIPTION OUTPUT FINDINGS "EXIT STATUS" FILES EXAMPLES; do
  grep -q "^$section\$" "$SCRATCH/checker.txt" || fail "no section $section in twincatch-check.1"
done

# The import's page, as clean, on both systems.
for windows in 0 1; do
  groff -man -ww -rW$windows -Tutf8 -P-cbou "$TWINCATCH_SOURCE_DIR/man/twincatch-import.1" \
    >"$SCRATCH/import.txt" 2>"$SCRATCH/warnings" || fail "groff failed on twincatch-import.1"
  [ ! -s "$SCRATCH/warnings" ] || fail "groff -man -ww -rW$windows warned on twincatch-import.1:
$(cat "$SCRATCH/warnings")"
  for section in NAME SYNOPSIS DESCRIPTION OUTPUT "EXIT STATUS" FILES EXAMPLES; do
    grep -q "^$section\$" "$SCRATCH/import.txt" || fail "no section $section in twincatch-import.1"
  done
done
echo "$test_name: passed"
