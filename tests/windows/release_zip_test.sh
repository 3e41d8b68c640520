#!/usr/bin/env bash
# The Windows release: `cpack -G ZIP` in the build gives a zip that unpacks into one folder,
# twincatch\, with the programs (each a single file that needs no DLL beside it, with its
# version resource), the Windows guide and manuals as CR LF text, the sample logon.bat and
# node1.cfg; every program or text file that README.txt names is in it. The sample logon.bat
# then runs the door under wine from a folder whose path holds blanks.
#   release_zip_test.sh BUILD_DIR OBJDUMP WINE PREFIX [PROGRAM...]
set -euo pipefail
build=$1 objdump=$2 wine=$3 prefix=$4
shift 4
programs=()
for program in "$@"; do [ -n "$program" ] && programs+=("$program"); done
work=$(mktemp -d "${TMPDIR:-/tmp}/twincatch-zip.XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G ZIP -B "$work/out" >/dev/null)
zip=$(ls "$work"/out/*.zip)
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
. "$(dirname "$0")/lib.sh"

top=$(ls -A "$work/unpacked")
[ "$top" = twincatch ] || fail "the zip unpacks into '$top', not one folder twincatch"
folder=$work/unpacked/twincatch
texts=(README.txt twincatch.txt twincatch-check.txt twincatch-import.txt logon.bat node1.cfg twincatch-notice.js
  modopts.ini)
# The lockout copy's manual ships with the program.
[[ " ${programs[*]} " == *" twincatch-lockout-copy "* ]] && texts+=(twincatch-lockout-copy.txt)
[[ " ${programs[*]} " == *" twincatch-notice "* ]] && texts+=(twincatch-notice.txt)
expected=$(printf '%s\n' "${texts[@]}" "${programs[@]/%/.exe}" | sort | tr '\n' ' ')
listed=$(cd "$folder" && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ')
[ "$listed" = "$expected" ] || fail "the zip holds: $listed; expected: $expected"

for program in "${programs[@]}"; do
  exe=$folder/$program.exe
  [ -f "$exe" ] || continue
  # Only the DLLs of every Windows installation: no C++ runtime, no winpthread.
  dlls=$("$objdump" -p "$exe" | awk '/DLL Name:/ { print tolower($3) }' | sort | tr '\n' ' ')
  for dll in $dlls; do
    case $dll in
      kernel32.dll | user32.dll | advapi32.dll | shell32.dll | msvcrt.dll) ;;
      *) fail "$program.exe imports $dll" ;;
    esac
  done
  # The version resource's strings, each key followed by its value (UTF-16 in the file).
  resource=$(strings -el "$exe" | tr '\n' '|')
  for pair in "ProductName|twincatch|" "ProductVersion|$(sed -n 's/^project(twincatch VERSION \([0-9.]*\).*/\1/p' \
    "$(dirname "$0")/../../CMakeLists.txt")|" "OriginalFilename|$program.exe|" "FileDescription|"; do
    [[ $resource == *"|$pair"* ]] || fail "$program.exe has no version string '${pair//|/ }'"
  done
  echo "$program.exe imports: $dlls"
done

for text in "${texts[@]}"; do
  [ -s "$folder/$text" ] || { fail "$text is empty"; continue; }
  lines=$(tr -d '\r' <"$folder/$text" | wc -l)
  crlf=$(grep -c $'\r$' "$folder/$text" || true)
  [ "$lines" = "$crlf" ] || fail "$text: $crlf of $lines lines end with CR LF"
  LC_ALL=C grep -q $'[^\t\r -~]' "$folder/$text" && fail "$text holds bytes other than plain ASCII text"
done
grep -q 'twincatch-check' "$folder/twincatch-check.txt" || fail "twincatch-check.txt is not its manual"
grep -q '^var folder = xtrn_area.prog\["twinctch"\].startup_dir;' "$folder/twincatch-notice.js" ||
  fail "twincatch-notice.js does not take its folder from the program's start-up directory"
grep -q '/sbbs/' <(sed 's|C:/sbbs/||g' "$folder/twincatch-notice.js" "$folder/modopts.ini") &&
  fail "twincatch-notice.js or modopts.ini names a Linux path"
grep -q 'C:\\sbbs' "$folder/twincatch-check.txt" || fail "twincatch-check.txt has no Windows example"
grep -q '^ *twincatch-import --write synchronet C:\\sbbs\\data\\user\\user.tab' "$folder/twincatch-import.txt" ||
  fail "twincatch-import.txt has no Windows example"
grep -qF -- '/sbbs/' "$folder/twincatch-import.txt" && fail "twincatch-import.txt names a Linux path"
# The checker's manual, rendered for Windows, gives no POSIX tool and no root.
for linux in chown chmod unix2dos sed grep 'wc -l' /bbs/ /tmp/ 'as root'; do
  grep -qwF -- "$linux" "$folder/twincatch-check.txt" && fail "twincatch-check.txt speaks of '$linux'"
done
# The guide is Windows' alone: no Linux command, no Markdown.
for linux in apt-get cpack touch journalctl '/usr/' '/bbs/' twincatch-logon '```' '](' 'scripts/'; do
  grep -qF -- "$linux" "$folder/README.txt" && fail "README.txt speaks of '$linux'"
done
for topic in 'Synchronet for Windows' 'Mystic for Windows' 'WWIV for Windows' 'EVENT_NEWUSER' \
  'NEWUSER_CMD' 'Event Viewer' 'type nul >> numbers.dat' 'Troubleshooting' \
  'path at most 117 characters' '<nul'; do
  grep -qF -- "$topic" "$folder/README.txt" || fail "README.txt has nothing on '$topic'"
done
# Every program, manual or sample the guide names lies in the folder.
for named in $(tr -d '\r' <"$folder/README.txt" | grep -oE '(^|[ "(\\])[A-Za-z][A-Za-z0-9_-]*\.(exe|bat)\b' |
  sed 's/^[ "(\\]//' | sort -u) \
  $(tr -d '\r' <"$folder/README.txt" |
    grep -o '\b\(README\|twincatch[a-z-]*\)\.txt\b\|\bnode1\.cfg\b\|\btwincatch-notice\.js\b\|\bmodopts\.ini\b' |
    sort -u); do
  if [ ! -f "$folder/$named" ]; then
    # The lockout copy is a program of its own target; a build without it ships no copy.
    if [ "$named" = twincatch-lockout-copy.exe ] && [[ " ${programs[*]} " != *" twincatch-lockout-copy "* ]]; then
      echo "NOTE: this build has no twincatch-lockout-copy target, which README.txt describes"
      continue
    fi
    fail "README.txt names $named, which is not in the zip"
  fi
done
# The guide's drawing of node1.cfg is the sample itself: seven lines, each ended by CR LF,
# which the door reads as its seven fields.
drawing=$(tr -d '\r' <"$folder/README.txt" | sed -n 's/^  \([1-7]\)  //p')
[ "$(printf '%s\n' "$drawing" | wc -l)" = 7 ] || fail "README.txt draws node1.cfg as: $drawing"
[ "$(printf '%s\n' "$drawing" | sed 's/^(empty)$//')" = "$(tr -d '\r' <"$folder/node1.cfg")" ] &&
  [ "$(wc -l <"$folder/node1.cfg")" = 7 ] ||
  fail "README.txt draws node1.cfg otherwise than it is: $drawing /// $(od -c "$folder/node1.cfg")"
# logon.bat keeps the lines the guide shows.
for shown in 'cd /d "%~dp0"' '"%~dp0twincatch.exe" node%1.cfg <nul'; do
  grep -qF -- "$shown" "$folder/logon.bat" || fail "logon.bat lacks '$shown'"
  grep -qF -- "$shown" "$folder/README.txt" || fail "README.txt does not show '$shown'"
done

# The sample batch file, as the host would run it, from a folder with blanks in its path; the
# configuration is the sample's with line 1 pointing at this test's DOOR.SYS.
board="$work/My BBS/twincatch door"
mkdir -p "$board"
cp "$folder"/* "$board/"
printf '%s\r\n' $(seq 1 9) 'JANE ROE' 'DALLAS, TX' 214-555-0134 $(seq 13 52) >"$board/DOOR.SYS"
sed '1s/.*/DOOR.SYS\r/' "$folder/node1.cfg" >"$board/node1.cfg"
wine_environment "$prefix"
# The guide's way to create the register, in a command prompt in the folder; it never empties
# one.
create_register() {
  (cd "$board" && timeout 60 "$wine" cmd /c 'type nul >> numbers.dat' </dev/null >/dev/null 2>&1) ||
    fail "type nul >> numbers.dat failed"
}
create_register
[ -f "$board/numbers.dat" ] && [ ! -s "$board/numbers.dat" ] || fail "type nul >> numbers.dat made no empty register"
# Started in the folder, as the hosts' start-up directory has it; the batch file's own folder
# (%~dp0), blanks and all, is where the door runs.
(cd "$board" && timeout 60 "$wine" cmd /c logon.bat 1 </dev/null >"$work/run.out" 2>"$work/run.err") ||
  fail "logon.bat 1 failed: $(cat "$work/run.out" "$work/run.err")"
tr -d '\r' <"$work/run.out" | grep -q 'JANE ROE is a legitmate new user' ||
  fail "logon.bat 1 did not run the door: $(cat "$work/run.out" "$work/run.err")"
grep -q '^214-555-0134 JANE ROE' "$board/numbers.dat" || fail "no record in numbers.dat"
create_register
grep -q '^214-555-0134 JANE ROE' "$board/numbers.dat" || fail "type nul >> numbers.dat emptied the register"

if [ "$failures" -eq 0 ]; then echo "1 passed, 0 failed"; else echo "0 passed, 1 failed"; exit 1; fi
