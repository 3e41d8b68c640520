# Shared by the Windows tests, sourced (POSIX sh, for wine-run.sh too): wine's environment, the
# door's configuration file and the failure count.

# wine_environment PREFIX: exports what every wine run of the tests has: the build's own prefix,
# none of wine's own messages, and no browser or menu helper installed into the prefix.
wine_environment() {
  WINEPREFIX=$1
  WINEDEBUG=-all
  WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
}

# crlf TEXT...: each text, then CR LF.
crlf() { printf '%s\r\n' "$@"; }

# door_configuration DROP_FILE NOTICE LOCKOUT_LIST FLAG: the seven entries of a configuration
# file: the three paths, an unused one, the lockout flag and two unused ones.
door_configuration() { crlf "$1" "$2" "$3" "" "$4" "" ""; }

# fail MESSAGE: says what failed and counts it in `failures`.
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
