#!/usr/bin/env bash
# Both builds of the door on the same nodes: the Linux door natively, the Windows door under
# wine, each in a copy of one node with the same clock. Every file of the node afterwards and
# the redirected standard output must be the same bytes; standard error the same line.
#
#   both_builds_test.sh LINUX_DOOR WINDOWS_DOOR HOLD_FILE WINE PREFIX FAKETIME_LIBRARY TESTDATA
#
# LINUX_DOOR empty: the Linux door is built here first (tests off).
#
# Differences that Windows forces, and only these, are taken out before comparing:
# - the failure report's address: each build's own code offset, " at address XXXX:XXXX";
# - the host path in standard error's context line: Z:\...\node\numbers.dat under wine,
#   /.../node/numbers.dat on Linux; both read as <node>/numbers.dat.
# - the end of standard error's line: CR LF on Windows (checked), LF on Linux.
# - another program holding a file: flock(1) on Linux, a Windows program without sharing
#   (hold_file.exe) under wine, since wine keeps Windows sharing among Windows programs.
# Not compared: another program holding the configuration file. The door opens it shared on
# both, but on Windows a holder that shares nothing keeps every other open out (70 after the
# wait), while on Linux the door's shared open takes no lock and reads it.
set -euo pipefail
linux_door=$1 windows_door=$2 hold_file=$3 wine=$4 prefix=$5 faketime=$6 testdata=$7
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/twincatch-both.XXXXXX")
mounted=()
cleanup() {
  local m
  for m in "${mounted[@]}"; do umount "$m" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "$linux_door" ]; then
  cmake -S "$source_dir" -B "$work/linux-build" -G Ninja -DTWINCATCH_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$work/linux-build" --target twincatch >/dev/null
  linux_door=$work/linux-build/twincatch
fi
[ -x "$linux_door" ] || { echo "no Linux door at $linux_door"; exit 1; }

. "$here/lib.sh"
wine_environment "$prefix"
# The caller's DOOR.SYS with line 12 (home phone) replaced.
drop_file() { awk -v phone="$1" 'NR == 12 { printf "%s\r\n", phone; next } { print }' \
  "$testdata/door/DOOR.SYS"; }

# The common node: configuration, DOOR.SYS, an empty register.
base_node() {
  local dir=$1 flag=${2:-N}
  mkdir -p "$dir"
  door_configuration DOOR.SYS NOTICE.TXT LOCKOUT.TXT "$flag" >"$dir/door.cfg"
  cp "$testdata/door/DOOR.SYS" "$dir/DOOR.SYS"
  : >"$dir/numbers.dat"
}

# Each case: case_NAME DIR fills the node; CASE_ARGS, CASE_TIME and CASE_HOLD may be set.
case_new_user() { base_node "$1"; }
case_caught() {
  base_node "$1"
  crlf "214-555-0134 JANE ROE of DALLAS, TX at 09:00 on 03-01" >"$1/numbers.dat"
}
case_lockout() {
  base_node "$1" Y
  crlf "214-555-0134 JANE ROE of DALLAS, TX at 09:00 on 03-01" >"$1/numbers.dat"
  crlf "EARLIER CALLER" "EC" >"$1/LOCKOUT.TXT"
}
case_full_register_append() {
  base_node "$1"
  local i
  for i in $(seq 1000 4999); do printf '555-555-%04d SOMEONE of SOMEWHERE at 10:00 on 01-01\r\n' "$i"; done \
    >"$1/numbers.dat"
  printf '555-000-0000 LAST LINE WITHOUT ITS END' >>"$1/numbers.dat"
}
case_stamp_2400() {
  base_node "$1"
  CASE_TIME="2001-03-07 23:59:59.75"
}
case_through_8_3_names() {
  base_node "$1"
  mkdir "$1/dropfiles" "$1/register"
  mv "$1/DOOR.SYS" "$1/dropfiles/door.sys"
  door_configuration 'DROPFILE.S\DOOR.SYS' NOTICE.TXT LOCKOUT.TXT N >"$1/door.cfg"
}
case_no_configuration_path() { base_node "$1"; CASE_ARGS=(); }
case_configuration_missing() { base_node "$1"; rm "$1/door.cfg"; }
case_register_missing() { base_node "$1"; rm "$1/numbers.dat"; }
case_drop_file_short() { base_node "$1"; head -n 51 "$testdata/door/DOOR.SYS" >"$1/DOOR.SYS"; }
case_folder_missing() {
  base_node "$1"
  door_configuration 'NODIR\DOOR.SYS' NOTICE.TXT LOCKOUT.TXT N >"$1/door.cfg"
}
case_bad_name() {
  case_caught "$1"
  door_configuration DOOR.SYS 'NOT+ICE.TXT' LOCKOUT.TXT N >"$1/door.cfg"
}
case_device_name() {
  base_node "$1"
  door_configuration 'LPT1:DOOR.SYS' NOTICE.TXT LOCKOUT.TXT N >"$1/door.cfg"
}
case_notice_to_null_device() {  # NUL: /dev/null on Linux, Windows' own NUL there
  case_caught "$1"
  door_configuration DOOR.SYS NUL LOCKOUT.TXT N >"$1/door.cfg"
}
case_read_only_log() {
  case_caught "$1"
  crlf "OLDER CATCH" >"$1/caught.log"
  chmod 444 "$1/caught.log"
}
case_register_held() { base_node "$1"; CASE_HOLD="numbers.dat 3"; }
case_register_held_briefly() { base_node "$1"; CASE_HOLD="numbers.dat 0.3"; }
case_log_held() {  # the append refused by another program's hold: 70, not 75
  case_caught "$1"
  crlf "OLDER CATCH" >"$1/caught.log"
  CASE_HOLD="caught.log 3"
}
case_disk_full() {
  base_node "$1"
  # A small file system of its own, filled: the record finds no room. Needs root.
  mkdir -p "$1.disk"
  if ! mount -t tmpfs -o size=16k tmpfs "$1.disk" 2>/dev/null; then
    CASE_SKIP="no tmpfs mount (needs root)"
    return
  fi
  mounted+=("$1.disk")
  cp -r "$1/." "$1.disk/"
  head -c 16384 /dev/zero >"$1.disk/filler" 2>/dev/null || true
  CASE_DIR="$1.disk"
}

# Runs one build in DIR: run_door linux|windows DIR, outputs in DIR.out and DIR.err.
run_door() {
  local build=$1 dir=$2 holder=""
  if [ -n "${CASE_HOLD:-}" ]; then
    set -- $CASE_HOLD
    if [ "$build" = linux ]; then
      (cd "$dir" && flock -x "$1" sh -c ": >'$dir.ready'; sleep $2") &
    else
      (cd "$dir" && "$wine" "$hold_file" "$1" "$2" 'Z:'"$(printf '%s' "$dir.ready" | tr / '\\')" \
        >/dev/null 2>&1) &
    fi
    holder=$!
    local waited=0
    until [ -e "$dir.ready" ]; do
      sleep 0.05
      waited=$((waited + 1))
      [ "$waited" -lt 400 ] || { echo "the holder never took the file"; exit 1; }
    done
  fi
  local status=0
  if [ "$build" = linux ]; then
    (cd "$dir" && env -i PATH=/usr/bin:/bin TZ=UTC LC_ALL=C LD_PRELOAD="$faketime" \
      FAKETIME="$CASE_TIME" FAKETIME_DONT_FAKE_MONOTONIC=1 \
      "$linux_door" "${CASE_ARGS[@]}" </dev/null >"$dir.out" 2>"$dir.err") || status=$?
  else
    (cd "$dir" && LD_PRELOAD="$faketime" FAKETIME="$CASE_TIME" FAKETIME_DONT_FAKE_MONOTONIC=1 \
      NO_FAKE_STAT=1 "$wine" "$windows_door" "${CASE_ARGS[@]}" </dev/null >"$dir.out" 2>"$dir.err") || status=$?
  fi
  if [ -n "$holder" ]; then wait "$holder" || true; fi
  echo "$status" >"$dir.status"
}

normalized_error() {
  local dir=$1
  sed -e 's/ at address [0-9A-F]\{4\}:[0-9A-F]\{4\}/ at address XXXX:XXXX/g; s/\r$//' "$dir.err" |
    UNIX_NODE="$dir" awk '{
      unix = ENVIRON["UNIX_NODE"]; win = "Z:" unix
      line = $0; gsub(/\\/, "/", line)
      while ((i = index(line, win)) > 0) line = substr(line, 1, i - 1) "<node>" substr(line, i + length(win))
      while ((i = index(line, unix)) > 0) line = substr(line, 1, i - 1) "<node>" substr(line, i + length(unix))
      print line }'
}

cases=(new_user caught lockout full_register_append stamp_2400 through_8_3_names
  no_configuration_path configuration_missing register_missing drop_file_short folder_missing
  bad_name device_name notice_to_null_device read_only_log register_held register_held_briefly log_held disk_full)
failed=0 passed=0
for name in "${cases[@]}"; do
  CASE_ARGS=(door.cfg) CASE_TIME="2001-03-07 14:05:00" CASE_HOLD="" CASE_SKIP="" CASE_DIR=""
  dirs=()
  for build in linux windows; do
    case_dir="$work/$name/$build"
    "case_$name" "$case_dir"
    dirs+=("${CASE_DIR:-$case_dir}")
    CASE_DIR=""
  done
  if [ -n "$CASE_SKIP" ]; then
    echo "SKIPPED $name: $CASE_SKIP"
    continue
  fi
  run_door linux "${dirs[0]}"
  run_door windows "${dirs[1]}"
  problems=()
  l=${dirs[0]} w=${dirs[1]}
  [ "$(cat "$l.status")" = 0 ] || problems+=("Linux exit status $(cat "$l.status")")
  [ "$(cat "$w.status")" = 0 ] || problems+=("Windows exit status $(cat "$w.status")")
  if ! cmp -s <(sed 's/ at address [0-9A-F]\{4\}:[0-9A-F]\{4\}/ at address XXXX:XXXX/g' "$l.out") \
    <(sed 's/ at address [0-9A-F]\{4\}:[0-9A-F]\{4\}/ at address XXXX:XXXX/g' "$w.out"); then
    problems+=("standard output differs: $(od -c "$l.out" | head -3) /// $(od -c "$w.out" | head -3)")
  fi
  if grep -q $'[^\r]$' "$w.err"; then
    problems+=("a Windows line on standard error does not end with CR LF: $(od -c "$w.err" | tail -3)")
  fi
  if ! cmp -s <(normalized_error "$l") <(normalized_error "$w"); then
    problems+=("standard error differs: [$(normalized_error "$l")] [$(normalized_error "$w")]")
  fi
  l_files=$(cd "$l" && find . -type f | sort)
  w_files=$(cd "$w" && find . -type f | sort)
  if [ "$l_files" != "$w_files" ]; then
    problems+=("files differ: [$l_files] [$w_files]")
  else
    for f in $l_files; do
      cmp -s "$l/$f" "$w/$f" || problems+=("$f differs")
    done
  fi
  if [ ${#problems[@]} -eq 0 ]; then
    passed=$((passed + 1))
    echo "same    $name: $(tr -d '\r' <"$l.out" | tr '\n' ' ' | cut -c1-90)"
  else
    failed=$((failed + 1))
    echo "DIFFERS $name:"
    printf '  %s\n' "${problems[@]}"
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
