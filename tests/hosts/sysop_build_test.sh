#!/bin/sh
# The README's build, as a sysop runs it, on a machine without GoogleTest: the configure and
# build command of "Install" in a copy of the source, with GoogleTest hidden from CMake, gives
# both programs and no tests; the same configure with the tests asked for says what to install.
. "$(dirname "$0")/lib.sh"
need_vars TWINCATCH_SOURCE_DIR
scratch_dir
readme=$TWINCATCH_SOURCE_DIR/README.md
command=$(sed -n 's/^ *\(cmake --preset default && cmake --build --preset default\)$/\1/p' "$readme" | head -n 1)
[ -n "$command" ] || fail "README.md has no line 'cmake --preset default && cmake --build --preset default'"
grep -q -- '-DTWINCATCH_TESTS=ON' "$readme" || fail "README.md does not say how to build the tests"

mkdir "$SCRATCH/src"
(cd "$TWINCATCH_SOURCE_DIR" && tar --exclude='./build*' --exclude=./.git -cf - .) |
  (cd "$SCRATCH/src" && tar -xf -) || fail "cannot copy the source"
hidden=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
# Two compilers at a time: the other tests run beside this one.
CMAKE_BUILD_PARALLEL_LEVEL=2
export CMAKE_BUILD_PARALLEL_LEVEL
(cd "$SCRATCH/src" && eval "${command%% && *} $hidden && ${command#* && }") >"$SCRATCH/build.log" 2>&1 ||
  fail "the README's build failed without GoogleTest:
$(tail -n 20 "$SCRATCH/build.log")"
for program in twincatch twincatch-check; do
  [ -x "$SCRATCH/src/build/$program" ] || fail "the README's build made no build/$program"
done
[ ! -e "$SCRATCH/src/build/tests" ] || fail "the README's build configured the tests"
out=$("$SCRATCH/src/build/twincatch" --version) || fail "build/twincatch --version failed"
[ "$out" = "twincatch $(sed -n 's/^project(twincatch VERSION \([0-9.]*\).*/\1/p' \
  "$TWINCATCH_SOURCE_DIR/CMakeLists.txt")" ] || fail "build/twincatch --version: $out"

# Asked for, the tests need GoogleTest, and the configure says which packages bring it.
if (cd "$SCRATCH/src" && cmake -S . -B build-tests -G Ninja -DTWINCATCH_TESTS=ON $hidden) \
  >"$SCRATCH/tests.log" 2>&1; then
  fail "the tests configured without GoogleTest"
fi
grep -q 'libgtest-dev' "$SCRATCH/tests.log" || fail "the failed configure does not name libgtest-dev:
$(tail -n 20 "$SCRATCH/tests.log")"
echo "$test_name: passed"
