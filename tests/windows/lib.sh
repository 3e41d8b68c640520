# Shared by the Windows tests, sourced (POSIX sh, for wine-run.sh too): wine's environment, the
# door's configuration file and the failure count.

# wine_environment PREFIX: exports what every wine run of the tests has: the build's own prefix,
# none of wine's own messages, no browser or menu helper installed into the prefix, and a UTF-8
# locale whatever the caller's: wine spells the Windows names of files in the locale's
# character set, and in the C locale it cannot spell a name such as Zürich.dat at all.
wine_environment() {
  WINEPREFIX=$1
  WINEDEBUG=-all
  WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  LC_ALL=C.UTF-8
  export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES LC_ALL
}

# crlf TEXT...: each text, then CR LF.
crlf() { printf '%s\r\n' "$@"; }

# door_configuration DROP_FILE NOTICE LOCKOUT_LIST FLAG: the seven entries of a configuration
# file: the three paths, an unused one, the lockout flag and two unused ones.
door_configuration() { crlf "$1" "$2" "$3" "" "$4" "" ""; }

# caller_drop_file NAME CITY PHONE ALIAS < DOOR.SYS: the drop file with lines 10, 11, 12 and 36,
# the four the door reads, as given.
caller_drop_file() {
  awk -v name="$1" -v city="$2" -v phone="$3" -v alias="$4" '
    NR == 10 { printf "%s\r\n", name; next }
    NR == 11 { printf "%s\r\n", city; next }
    NR == 12 { printf "%s\r\n", phone; next }
    NR == 36 { printf "%s\r\n", alias; next }
    { print }'
}

# fail MESSAGE: says what failed and counts it in `failures`.
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
