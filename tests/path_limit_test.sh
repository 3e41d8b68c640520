#!/bin/sh
# The door's folder may have a path as long as the sysop's guide says, and not one character
# longer: a run in a folder of exactly that length records a new user, one a character longer
# stops with "Bad file name" (numbers.dat in it no longer fits in a DOS path).
#   path_limit_test.sh GUIDE DOOR                  the Linux door; the limit counts /...
#   (GUIDE a README, or a man page as the build renders it)
#   path_limit_test.sh GUIDE DOOR WINE PREFIX      the Windows door; the limit counts Z:\...
set -u
guide=$1 door=$2 wine=${3:-} prefix=${4:-}
case $door in /*) ;; *) door=$(pwd)/$door ;; esac
case $prefix in /* | "") ;; *) prefix=$(pwd)/$prefix ;; esac
. "$(dirname "$0")/windows/lib.sh"  # wine's environment, door_configuration
fail() { echo "FAIL: $*"; echo "0 passed, 1 failed"; exit 1; }
# A man page is read as man shows it; any other guide as it stands.
case $guide in
  *.1) text=$(groff -man -Tascii -P-cbou -rHY=0 "$guide" 2>/dev/null) ;;
  *) text=$(cat "$guide") ;;
esac
limit=$(printf '%s\n' "$text" | tr -s ' \r\n' '   ' | grep -o 'path at most [0-9]* characters' |
  head -n 1 | tr -dc 0-9)
[ -n "$limit" ] || fail "$guide names no 'path at most N characters'"
# Under wine the host's root is drive Z:, two characters more than the POSIX path.
drive=0
[ -n "$wine" ] && drive=2

scratch=$(mktemp -d /tmp/plXXXXX) || fail "no scratch folder"
trap 'rm -rf "$scratch"' EXIT
# folder_of LENGTH: a fresh folder whose path, as the door sees it, has LENGTH characters
# (parts of eight letters, the last one shorter: no part needs an 8.3 form of its own).
folder_of() {
  want=$(($1 - drive))
  dir=$scratch/$1
  while [ $((want - ${#dir})) -gt 10 ]; do dir=$dir/aaaaaaaa; done
  [ $((want - ${#dir})) -eq 10 ] && dir=$dir/aaaa
  last=$((want - ${#dir} - 1))
  dir=$dir/$(printf '%*s' "$last" '' | tr ' ' b)
  mkdir -p "$dir"
  printf '%s' "$dir"
}
run_in() {
  door_configuration DOOR.SYS NOTICE.TXT LOCKOUT.TXT N >"$1/door.cfg"
  printf '%s\r\n' $(seq 1 9) 'JANE ROE' 'DALLAS, TX' 214-555-0134 $(seq 13 52) >"$1/DOOR.SYS"
  : >"$1/numbers.dat"
  if [ -n "$wine" ]; then
    (cd "$1" && wine_environment "$prefix" && "$wine" "$door" door.cfg </dev/null 2>/dev/null)
  else
    (cd "$1" && "$door" door.cfg </dev/null 2>/dev/null)
  fi | tr -d '\r'
}

fits=$(folder_of "$limit")
out=$(run_in "$fits")
case $out in
  *"JANE ROE is a legitmate new user."*) ;;
  *) fail "a folder of $limit characters ($fits): $out" ;;
esac
grep -q '^214-555-0134 JANE ROE' "$fits/numbers.dat" || fail "no record in $fits/numbers.dat"
longer=$(folder_of $((limit + 1)))
out=$(run_in "$longer")
case $out in
  *"Bad file name in module Vaze0001"*) ;;
  *) fail "a folder of $((limit + 1)) characters ($longer): $out" ;;
esac
echo "a folder path of $limit characters works, $((limit + 1)) gives Bad file name"
echo "1 passed, 0 failed"
