#!/bin/sh
# `cmake --install` into a scratch prefix: the door, the wrapper, the man page and the
# examples land where a sysop looks for them, and the installed pair does a real run.
. "$(dirname "$0")/lib.sh"
need_vars TWINCATCH_SOURCE_DIR TWINCATCH_BUILD_DIR
scratch_dir
prefix=$SCRATCH/prefix
cmake --install "$TWINCATCH_BUILD_DIR" --prefix "$prefix" >"$SCRATCH/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$SCRATCH/install.log")"

. "$(dirname "$0")/installed_tree.sh"
check_installed_tree "$prefix" "$prefix/share/doc/twincatch"
echo "$test_name: passed"
