#!/bin/sh
# Runs a Windows program of the build under wine, for CTest (the cross-compiling emulator).
#   wine-run.sh WINE PREFIX FAKETIME_LIBRARY PROGRAM [ARGUMENT...]
#   wine-run.sh WINE PREFIX FAKETIME_LIBRARY --init    (the prefix, before the tests)
#   wine-run.sh WINE PREFIX FAKETIME_LIBRARY --stop    (its server, after them)
# The prefix is the build's own; it is made once under a lock, so that tests started in
# parallel never race on its creation. libfaketime is preloaded (wine ignores TZ: the clock is
# the host's UTC). A child program started by the test inherits this process's Unix
# environment, not the environment block it is given, so a test sets the fake time by writing
# it to the file named in FAKETIME_TIMESTAMP_FILE (empty: the real clock). File times are
# left real (NO_FAKE_STAT): wine would take its prefix for out of date and rebuild it.
set -eu
wine=$1 prefix=$2 faketime=$3
shift 3
. "$(dirname "$0")/lib.sh"
wine_environment "$prefix"
server=$(dirname "$wine")/wineserver
[ -x "$server" ] || server=wineserver

if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
      "$wine" wineboot -i >/dev/null 2>&1
      # Made once: never brought up to date again in the middle of a run.
      echo disable >"$prefix/.update-timestamp"
    fi
  ) 9>"$prefix.lock"
fi
[ "${1:-}" = --stop ] && { "$server" -k 2>/dev/null || true; exit 0; }
if [ "${1:-}" = --init ]; then
  # One server for the whole round, so that no test meets a server on its way out. It puts
  # itself in the background, with nothing of this test's output, and ends at --stop (or a
  # minute after its last client).
  # A server that an earlier run started (the tests' discovery, which may also have made the
  # prefix) lingers a few seconds after its last client, and a second one cannot start before
  # it is gone.
  "$server" -w
  "$server" -p60 </dev/null >/dev/null 2>&1
  set -- cmd /c exit 0
fi

# The wine server that a run may start keeps the run's output open until it ends, seconds
# later, and CTest would wait for it: the output goes through files instead.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/twincatch-wine.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
: >"$scratch/faketime"
status=0
LD_PRELOAD="$faketime" FAKETIME_TIMESTAMP_FILE="$scratch/faketime" FAKETIME_NO_CACHE=1 \
  FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1 "$wine" "$@" >"$scratch/out" 2>"$scratch/err" || status=$?
cat "$scratch/out"
cat "$scratch/err" >&2
exit "$status"
