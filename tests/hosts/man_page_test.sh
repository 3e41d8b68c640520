#!/bin/sh
# Each program's manual, rendered by the build's own step (cmake/render_manual.cmake) from its
# one source for each system it ships on: no groff warning, the sections a sysop looks for, and
# no command of the other system (a Windows reader gets no POSIX command, a Linux reader no
# Windows one).
. "$(dirname "$0")/lib.sh"
need_vars TWINCATCH_SOURCE_DIR TWINCATCH_BUILD_DIR
scratch_dir
command -v groff >/dev/null || fail "groff is not installed (Debian package groff-base)"

# render PROGRAM SYSTEM: the manual as that system's reader gets it, as plain LF text, in
# $SCRATCH/PROGRAM.SYSTEM.txt (POSIX: the man page as man shows it; Windows: the zip's text).
render() {
  out=$SCRATCH/$1.$2
  cmake -DSOURCE="$TWINCATCH_SOURCE_DIR/man/$1.1" -DFACTS="$TWINCATCH_BUILD_DIR/manual_facts.roff" \
    -DSYSTEM="$2" -DOUTPUT="$out" -DGROFF="$(command -v groff)" -DGZIP="$(command -v gzip)" \
    -P "$TWINCATCH_SOURCE_DIR/cmake/render_manual.cmake" >"$SCRATCH/render.log" 2>&1 ||
    fail "rendering $1 for $2 failed: $(cat "$SCRATCH/render.log")"
  if [ "$2" = posix ]; then
    # No hyphenation, so that no word is split where the words are looked for.
    groff -man -ww -rHY=0 -Tutf8 -P-cbou "$out" >"$out.txt" 2>"$SCRATCH/warnings" ||
      fail "groff failed on $1's man page: $(cat "$SCRATCH/warnings")"
    [ ! -s "$SCRATCH/warnings" ] || fail "groff -man -ww warned on $1's man page:
$(cat "$SCRATCH/warnings")"
  else
    tr -d '\r' <"$out" >"$out.txt"
  fi
}

# What only one system's reader may be told. A Windows manual names no POSIX tool, path or
# user; a Linux one no Windows command, drive or file.
posix_only='chown chmod sudo apt-get journalctl syslog crontab /usr/ /bbs/ /sbbs/ /opt/ /tmp/ grep sed twincatch-logon as_root'
windows_only='cd_/d .exe .bat C:\ findstr schtasks Event_Viewer type_nul %~dp0'
# other_system_words FILE WORDS: fails on each word (an _ stands for a blank) found in FILE,
# a word of letters as a whole word ("sed", not "passed").
other_system_words() {
  for word in $2; do
    word=$(printf '%s' "$word" | tr _ ' ')
    case $word in
      [a-z]*[a-z]) how=-wF ;;
      *) how=-F ;;
    esac
    grep -q $how -- "$word" "$1" && fail "${1##*/} speaks of '$word':
$(grep -n $how -- "$word" "$1" | head -3)"
  done
  return 0
}

version=$(sed -n 's/^project(twincatch VERSION \([0-9.]*\).*/\1/p' "$TWINCATCH_SOURCE_DIR/CMakeLists.txt")
# program|systems|sections
while IFS='|' read -r program systems sections; do
  for system in $systems; do
    render "$program" "$system"
    text=$SCRATCH/$program.$system.txt
    for section in $sections; do
      section=$(printf '%s' "$section" | tr _ ' ')
      grep -q "^$section\$" "$text" || fail "no section $section in $program's manual for $system"
    done
    grep -q "^       $program[ ,]" "$text" || fail "$program's manual for $system does not name it"
    # The build's facts are in it: the version in the footer.
    grep -q "twincatch $version" "$text" || fail "$program's manual for $system does not give version $version"
    if [ "$system" = windows ]; then
      other_system_words "$text" "$posix_only"
    else
      other_system_words "$text" "$windows_only"
    fi
  done
done <<'EOF'
twincatch|posix windows|NAME SYNOPSIS DESCRIPTION CONFIGURATION NAMES FILES CONSOLE_AND_REDIRECTED_OUTPUT DIAGNOSTICS EXIT_STATUS EXAMPLES
twincatch-check|posix windows|NAME SYNOPSIS DESCRIPTION OUTPUT FINDINGS EXIT_STATUS FILES EXAMPLES
twincatch-import|posix windows|NAME SYNOPSIS DESCRIPTION OUTPUT EXIT_STATUS FILES EXAMPLES
twincatch-logon|posix|NAME SYNOPSIS DESCRIPTION OPTIONS EXIT_STATUS DIAGNOSTICS EXAMPLES
twincatch-lockout-copy|posix windows|NAME SYNOPSIS DESCRIPTION OPTIONS EXIT_STATUS DIAGNOSTICS EXAMPLES
twincatch-notice|posix windows|NAME SYNOPSIS DESCRIPTION OPTIONS EXIT_STATUS DIAGNOSTICS EXAMPLES
EOF

# Each failure a sysop's setup can cause, with its message exactly as the door prints it, on
# both systems.
for system in posix windows; do
  for entry in "Input past end of file (62)" "File not found (53)" "Path not found (76)" \
    "Bad file name or number (52)" "Bad file name (64)" "Permission denied (70)" \
    "Path/File access error (75)" "Disk full (61)" "Device unavailable (68)"; do
    tr -s ' \n' '  ' <"$SCRATCH/twincatch.$system.txt" | grep -qF "$entry" ||
      fail "the door's manual for $system does not explain '$entry'"
  done
done
echo "$test_name: passed"
