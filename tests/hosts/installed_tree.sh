# check_installed_tree PREFIX DOCDIR: what an installation holds, and a real run of the
# installed wrapper and door on the Synchronet recipe (sourced by the install and package
# tests after lib.sh).
check_installed_tree() {
  prefix=$1 docdir=$2
  for f in bin/twincatch bin/twincatch-logon bin/twincatch-check bin/twincatch-lockout-copy \
    bin/twincatch-import; do
    [ -f "$prefix/$f" ] && [ -x "$prefix/$f" ] || fail "no executable $prefix/$f"
  done
  cmp -s "$prefix/bin/twincatch-logon" "$TWINCATCH_SOURCE_DIR/scripts/twincatch-logon" ||
    fail "the installed twincatch-logon differs from scripts/twincatch-logon"
  # Each installed program answers --help and --version on standard output with the project's
  # version, in an empty folder that stays empty; the three helpers refuse an option they do
  # not know with status 2 and their usage on standard error.
  version=$(sed -n 's/^project(twincatch VERSION \([0-9.]*\).*/\1/p' "$TWINCATCH_SOURCE_DIR/CMakeLists.txt")
  mkdir "$SCRATCH/asked"
  for program in twincatch twincatch-logon twincatch-check twincatch-lockout-copy; do
    said=$(cd "$SCRATCH/asked" && "$prefix/bin/$program" --version 2>"$SCRATCH/asked.err") ||
      fail "$program --version: exit status $?"
    [ "$said" = "$program $version" ] && [ ! -s "$SCRATCH/asked.err" ] ||
      fail "$program --version said '$said' $(cat "$SCRATCH/asked.err"), not '$program $version'"
    (cd "$SCRATCH/asked" && "$prefix/bin/$program" --help) >"$SCRATCH/asked.out" 2>"$SCRATCH/asked.err" ||
      fail "$program --help: exit status $?"
    grep -q "^usage: $program " "$SCRATCH/asked.out" && [ ! -s "$SCRATCH/asked.err" ] ||
      fail "$program --help printed: $(cat "$SCRATCH/asked.out" "$SCRATCH/asked.err")"
    [ "$program" = twincatch ] && continue
    status=0
    (cd "$SCRATCH/asked" && "$prefix/bin/$program" --no-such-option a b c) >"$SCRATCH/asked.out" \
      2>"$SCRATCH/asked.err" || status=$?
    [ "$status" -eq 2 ] && [ ! -s "$SCRATCH/asked.out" ] &&
      grep -q "usage: $program " "$SCRATCH/asked.err" ||
      fail "$program --no-such-option: status $status, $(cat "$SCRATCH/asked.out" "$SCRATCH/asked.err")"
  done
  [ -z "$(ls -A "$SCRATCH/asked")" ] || fail "--help or --version left $(ls -A "$SCRATCH/asked")"
  rm -rf "$SCRATCH/asked"
  # Every program's man page is the build's rendering of its source in man/.
  command -v man >/dev/null || fail "man is not installed (Debian package man-db)"
  for program in twincatch twincatch-check twincatch-import twincatch-logon twincatch-lockout-copy; do
    [ -f "$TWINCATCH_SOURCE_DIR/man/$program.1" ] || fail "no man/$program.1"
    gzip -dc "$prefix/share/man/man1/$program.1.gz" | cmp -s - "$TWINCATCH_BUILD_DIR/man/$program.1" ||
      fail "share/man/man1/$program.1.gz is not the build's man page for $program"
    # Read with man, as a sysop reads them (`man twincatch-logon`), without a warning.
    MANPATH=$prefix/share/man MANWIDTH=80 man -P cat "$program" >"$SCRATCH/man.txt" 2>"$SCRATCH/man.err" &&
      grep -q "^       $program[ ,]" "$SCRATCH/man.txt" && [ ! -s "$SCRATCH/man.err" ] ||
      fail "man $program does not show its page from $prefix/share/man: $(cat "$SCRATCH/man.err")"
  done
  (cd "$TWINCATCH_SOURCE_DIR/examples" && find hosts -type f) | while read -r f; do
    cmp -s "$docdir/examples/$f" "$TWINCATCH_SOURCE_DIR/examples/$f" ||
      fail "$docdir/examples/$f is missing or differs from examples/$f"
  done || exit 1
  for f in wwiv/logon mystic/logon; do
    [ -x "$docdir/examples/hosts/$f" ] || fail "$docdir/examples/hosts/$f is not executable"
  done

  # The installed pair on a Synchronet node, with nothing of the build on PATH.
  door=$SCRATCH/sbbs/xtrn/twincatch
  mkdir -p "$SCRATCH/sbbs/node1" "$SCRATCH/sbbs/xtrn"
  cp -R "$docdir/examples/hosts/synchronet" "$door"
  cp "$TWINCATCH_SOURCE_DIR/testdata/hosts/synchronet/DOOR.SYS" "$SCRATCH/sbbs/node1/"
  : >"$door/numbers.dat"
  recorded_run "$door" "$prefix/bin/twincatch-logon" "$SCRATCH/sbbs/node1/DOOR.SYS" door1.sys \
    node1.cfg
  check_empty "$SCRATCH/err"
  check_bytes "$door/numbers.dat" '214-555-0187 Sidewinder of Dallas, Tx at 14:05 on 03-07\r\n'
  rm -rf "$SCRATCH/sbbs"
  check_installed_checker "$prefix/bin/twincatch-check"
  check_address_maps "$prefix/bin/twincatch"
}

# check_address_maps DOOR: DOOR, run where numbers.dat is missing, reports File not found at an
# address that addr2line maps, in DOOR itself, to the register's open in the door's source.
check_address_maps() {
  command -v addr2line >/dev/null || fail "addr2line is not installed (Debian package binutils)"
  node=$SCRATCH/mapnode
  mkdir -p "$node"
  sed 's/\r$//; s/$/\r/' "$TWINCATCH_SOURCE_DIR/testdata/hosts/synchronet/DOOR.SYS" >"$node/door.sys"
  printf 'door.sys\r\nnotice.msg\r\nlockout.lst\r\n\r\nN\r\n\r\n\r\n' >"$node/door.cfg"
  recorded_run "$node" "$1" door.cfg
  check_report "$SCRATCH/out" "File not found"
  loc=$(sed -n 's/^File not found in module Vaze0001 at address \([0-9A-F]\{4\}\):\([0-9A-F]\{4\}\)\r$/\1\2/p' \
    "$SCRATCH/out")
  # The report holds the return address: the call itself lies one byte before it.
  where=$(addr2line -e "$1" "$(printf '0x%x' $((0x$loc - 1)))" | sed 's/ (discriminator [0-9]*)$//')
  source=door/number_register.cc
  line=$(grep -n 'open_channel_held(run, kRegisterName, channel,' \
    "$TWINCATCH_SOURCE_DIR/$source" | cut -d: -f1)
  [ -n "$line" ] || fail "$source no longer opens the register for reading where this test looks"
  case $where in
    */"$source:$line") ;;
    *) fail "addr2line -e $1 maps the report's address $loc to '$where', not to $source:$line" ;;
  esac
  rm -rf "$node"
}

# check_installed_checker CHECK: the installed checker finds nothing on a clean node, and a
# register line twice on the same node.
check_installed_checker() {
  node=$SCRATCH/checknode
  mkdir -p "$node"
  cp "$TWINCATCH_SOURCE_DIR"/testdata/check/clean/* "$node/"
  (cd "$node" && "$1" door.cfg) >"$SCRATCH/check.out" 2>&1 ||
    fail "$1 door.cfg on a clean node: $(cat "$SCRATCH/check.out")"
  # The door's verdict for the clean node's caller, then the summary (which, run as root, says
  # that access was judged as root).
  expected=$(cat "$TWINCATCH_SOURCE_DIR/testdata/check/expected/clean.txt")
  said=$(sed 's/ (access judged as root: .*)$//' "$SCRATCH/check.out")
  [ "$said" = "$expected" ] || fail "$1 door.cfg on a clean node said: $(cat "$SCRATCH/check.out")"
  printf '214/555-0111 SUE\r\n' >>"$node/numbers.dat"
  if (cd "$node" && "$1" door.cfg) >"$SCRATCH/check.out" 2>&1; then
    fail "$1 door.cfg exits 0 on a register with a record in another phone form"
  fi
  grep -q '^numbers.dat:3: 1 record begins with a phone written nnn/nnn-nnnn' \
    "$SCRATCH/check.out" ||
    fail "$1 door.cfg missed the record in another form: $(cat "$SCRATCH/check.out")"
  rm -rf "$node"
}
