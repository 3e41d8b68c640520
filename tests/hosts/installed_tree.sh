# check_installed_tree PREFIX DOCDIR: what an installation holds, and a real run of the
# installed wrapper and door on the Synchronet recipe (sourced by the install and package
# tests after lib.sh).
check_installed_tree() {
  prefix=$1 docdir=$2
  for f in bin/twincatch bin/twincatch-logon; do
    [ -f "$prefix/$f" ] && [ -x "$prefix/$f" ] || fail "no executable $prefix/$f"
  done
  cmp -s "$prefix/bin/twincatch-logon" "$TWINCATCH_SOURCE_DIR/scripts/twincatch-logon" ||
    fail "the installed twincatch-logon differs from scripts/twincatch-logon"
  gzip -dc "$prefix/share/man/man1/twincatch.1.gz" | cmp -s - "$TWINCATCH_SOURCE_DIR/man/twincatch.1" ||
    fail "share/man/man1/twincatch.1.gz is not the man page"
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
}
