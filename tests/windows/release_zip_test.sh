#!/usr/bin/env bash
# The Windows release: `cpack -G ZIP` in the build gives one folder with both programs, each
# a single file that needs no DLL beside it, and the README and manual pages as CR LF text.
#   release_zip_test.sh BUILD_DIR OBJDUMP
set -euo pipefail
build=$1 objdump=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/twincatch-zip.XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G ZIP -B "$work/out" >/dev/null)
zip=$(ls "$work"/out/*.zip)
(cd "$work" && cmake -E tar xf "$zip")
folder=$(basename "$zip" .zip)
. "$(dirname "$0")/lib.sh"
listed=$(cd "$work/$folder" && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ')
[ "$listed" = "README.txt twincatch-check.exe twincatch-check.txt twincatch.exe twincatch.txt " ] ||
  fail "the zip holds: $listed"
for program in twincatch.exe twincatch-check.exe; do
  # Only the DLLs of every Windows installation: no C++ runtime, no winpthread.
  dlls=$("$objdump" -p "$work/$folder/$program" | awk '/DLL Name:/ { print tolower($3) }' | sort | tr '\n' ' ')
  for dll in $dlls; do
    case $dll in
      kernel32.dll | user32.dll | advapi32.dll | shell32.dll | msvcrt.dll) ;;
      *) fail "$program imports $dll" ;;
    esac
  done
  echo "$program imports: $dlls"
done
for text in README.txt twincatch.txt twincatch-check.txt; do
  [ -s "$work/$folder/$text" ] || { fail "$text is empty"; continue; }
  lf_only=$(tr -d '\r' <"$work/$folder/$text" | wc -l)
  crlf=$(grep -c $'\r$' "$work/$folder/$text" || true)
  [ "$lf_only" = "$crlf" ] || fail "$text: $crlf of $lf_only lines end with CR LF"
done
grep -q 'twincatch-check' "$work/$folder/twincatch-check.txt" || fail "twincatch-check.txt is not its manual"
if [ "$failures" -eq 0 ]; then echo "1 passed, 0 failed"; else echo "0 passed, 1 failed"; exit 1; fi
