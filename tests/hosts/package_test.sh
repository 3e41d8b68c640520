#!/bin/sh
# `cpack -G DEB` on the build: the package's control fields and contents, what lintian says of
# it, and the door and wrapper extracted from it doing a real run.
. "$(dirname "$0")/lib.sh"
need_vars TWINCATCH_SOURCE_DIR TWINCATCH_BUILD_DIR TWINCATCH_BINARY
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
# Every program links the C++ runtime in: the C library is all they need, and the script's
# tools are in every Debian system. (A sanitizer build links its runtimes shared, which its
# package then names too.)
if nm -D "$TWINCATCH_BINARY" 2>/dev/null | grep -q ' __asan_init'; then
  case $(field Depends) in
    *libc6*) ;;
    *) fail "Depends lacks the C library: $(field Depends)" ;;
  esac
else
  case $(field Depends) in
    libc6 | "libc6 ("*")") ;;
    *) fail "Depends is not the C library alone: $(field Depends)" ;;
  esac
fi
[ -n "$(field Description)" ] || fail "no Description"
# The maintainer is the one who signed the changelog's latest entry; its version the package's.
changelog=$TWINCATCH_SOURCE_DIR/packaging/debian/changelog
[ "$(sed -n '1s/^twincatch (\([^)]*\)) .*/\1/p' "$changelog")" = "$(field Version)" ] ||
  fail "the changelog's latest entry is not for version $(field Version): $(sed -n 1p "$changelog")"
[ "$(sed -n 's/^ -- \(.*>\)  .*/\1/p' "$changelog" | head -n 1)" = "$(field Maintainer)" ] ||
  fail "Maintainer: $(field Maintainer), not the changelog's signer"

# The listing: every path with its mode, as dpkg-deb -c shows it.
dpkg-deb -c "$deb" | awk '{ print $1, $6 }' >"$SCRATCH/contents"
for entry in "-rwxr-xr-x ./usr/bin/twincatch" "-rwxr-xr-x ./usr/bin/twincatch-logon" \
  "-rwxr-xr-x ./usr/bin/twincatch-check" "-rw-r--r-- ./usr/share/man/man1/twincatch-check.1.gz" \
  "-rwxr-xr-x ./usr/bin/twincatch-lockout-copy" \
  "-rwxr-xr-x ./usr/bin/twincatch-import" "-rw-r--r-- ./usr/share/man/man1/twincatch-import.1.gz" \
  "-rw-r--r-- ./usr/share/man/man1/twincatch.1.gz" \
  "-rw-r--r-- ./usr/share/doc/twincatch/copyright" \
  "-rw-r--r-- ./usr/share/doc/twincatch/changelog.gz" \
  "-rw-r--r-- ./usr/share/lintian/overrides/twincatch" \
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
# ... and each has its man page.
for program in $(sed -n 's|^-rwx[-rwx]* \./usr/bin/||p' "$SCRATCH/contents"); do
  grep -qxF -- "-rw-r--r-- ./usr/share/man/man1/$program.1.gz" "$SCRATCH/contents" ||
    fail "the package installs /usr/bin/$program without its man page"
done
grep -v ' \./usr/' "$SCRATCH/contents" | grep -qv ' \./$' &&
  fail "the package installs outside /usr: $(grep -v ' \./usr/' "$SCRATCH/contents")"

# lintian: no error and no warning; the one override it may use keeps the programs unstripped.
command -v lintian >/dev/null || fail "lintian is not installed (Debian package lintian)"
# (Its exit status is 2 whenever it shows overrides: the output is the verdict, and the door's
# override line in it shows that lintian read the package.)
lintian --show-overrides "$deb" >"$SCRATCH/lintian" 2>"$SCRATCH/lintian.err"
grep -q '^[EW]: ' "$SCRATCH/lintian" && fail "lintian:
$(grep -v '^N: ' "$SCRATCH/lintian")"
grep '^O: ' "$SCRATCH/lintian" | grep -v '^O: twincatch: unstripped-binary-or-object \[usr/bin/[a-z-]*\]$' &&
  fail "lintian overrides more than the unstripped programs"
grep -q '^O: twincatch: unstripped-binary-or-object \[usr/bin/twincatch\]$' "$SCRATCH/lintian" ||
  fail "lintian did not read the package, or the door is not unstripped: $(cat "$SCRATCH/lintian" "$SCRATCH/lintian.err")"

root=$SCRATCH/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
# The copyright file's licence (its standalone License paragraph, the second) is LICENSE's
# text, word for word.
awk '/^License: Expat$/ { n++; next } n == 2' "$root/usr/share/doc/twincatch/copyright" |
  sed 's/^ //; s/^\.$//' >"$SCRATCH/licence"
sed '1,2d' "$TWINCATCH_SOURCE_DIR/LICENSE" | cmp -s - "$SCRATCH/licence" ||
  fail "the copyright file's licence differs from LICENSE:
$(sed '1,2d' "$TWINCATCH_SOURCE_DIR/LICENSE" | diff - "$SCRATCH/licence")"
grep -qxF "Copyright: $(sed -n '1s/^Copyright (c) //p' "$TWINCATCH_SOURCE_DIR/LICENSE")" \
  "$root/usr/share/doc/twincatch/copyright" || fail "the copyright file does not name LICENSE's holder"
. "$(dirname "$0")/installed_tree.sh"
check_installed_tree "$root/usr" "$root/usr/share/doc/twincatch"
echo "$test_name: passed"
