#!/bin/sh
# `cpack -G DEB` on the build: the package's control fields and contents, and the door and
# wrapper extracted from it doing a real run.
. "$(dirname "$0")/lib.sh"
need_vars TWINCATCH_SOURCE_DIR TWINCATCH_BUILD_DIR
command -v dpkg-deb >/dev/null || fail "dpkg-deb is not installed (Debian package dpkg)"
scratch_dir
(cd "$SCRATCH" && cpack -G DEB --config "$TWINCATCH_BUILD_DIR/CPackConfig.cmake" \
  -B "$SCRATCH/pkg") >"$SCRATCH/cpack.log" 2>&1 || fail "cpack failed: $(cat "$SCRATCH/cpack.log")"
set -- "$SCRATCH"/pkg/twincatch_*.deb
[ "$#" -eq 1 ] && [ -f "$1" ] || fail "cpack made no single twincatch_*.deb: $(ls "$SCRATCH/pkg")"
deb=$1

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = twincatch ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$(sed -n 's/^project(twincatch VERSION \([0-9.]*\).*/\1/p' \
  "$TWINCATCH_SOURCE_DIR/CMakeLists.txt")" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "Architecture: $(field Architecture)"
case $(field Depends) in
  *libc6*awk* | *awk*libc6*) ;;
  *) fail "Depends lacks libc6 or awk: $(field Depends)" ;;
esac
[ -n "$(field Maintainer)" ] && [ -n "$(field Description)" ] || fail "no Maintainer or Description"

# The listing: every path with its mode, as dpkg-deb -c shows it.
dpkg-deb -c "$deb" | awk '{ print $1, $6 }' >"$SCRATCH/contents"
for entry in "-rwxr-xr-x ./usr/bin/twincatch" "-rwxr-xr-x ./usr/bin/twincatch-logon" \
  "-rwxr-xr-x ./usr/bin/twincatch-check" "-rw-r--r-- ./usr/share/man/man1/twincatch-check.1.gz" \
  "-rwxr-xr-x ./usr/bin/twincatch-lockout-copy" \
  "-rwxr-xr-x ./usr/bin/twincatch-import" "-rw-r--r-- ./usr/share/man/man1/twincatch-import.1.gz" \
  "-rw-r--r-- ./usr/share/man/man1/twincatch.1.gz" \
  "-rw-r--r-- ./usr/share/doc/twincatch/examples/hosts/synchronet/install-xtrn.ini" \
  "-rwxr-xr-x ./usr/share/doc/twincatch/examples/hosts/wwiv/logon" \
  "-rwxr-xr-x ./usr/share/doc/twincatch/examples/hosts/mystic/logon" \
  "-rw-r--r-- ./usr/share/doc/twincatch/examples/hosts/enigma/README.md"; do
  grep -qxF -- "$entry" "$SCRATCH/contents" || fail "the package lacks '$entry'; it holds:
$(cat "$SCRATCH/contents")"
done
# The description speaks of every program the package installs.
for program in $(sed -n 's|^-rwx[-rwx]* \./usr/bin/||p' "$SCRATCH/contents"); do
  field Description | grep -qw -- "$program" ||
    fail "the package installs /usr/bin/$program, its description does not name it: $(field Description)"
done
grep -v ' \./usr/' "$SCRATCH/contents" | grep -qv ' \./$' &&
  fail "the package installs outside /usr: $(grep -v ' \./usr/' "$SCRATCH/contents")"

root=$SCRATCH/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
. "$(dirname "$0")/installed_tree.sh"
check_installed_tree "$root/usr" "$root/usr/share/doc/twincatch"
echo "$test_name: passed"
