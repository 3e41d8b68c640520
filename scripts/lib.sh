# Shared by the scripts: progress messages and installing what a fresh Debian machine lacks.

say() { printf '==> %s\n' "$*"; }

# A bare root shell (env -i, a container's first shell, su without -) may pass on no PATH, which
# bash then keeps to itself (cmake run without one cannot find its own modules), or one without
# the sbin folders, where dpkg looks for ldconfig: the programs these scripts start get both.
case ":$PATH:" in
  *:/usr/sbin:*) ;;
  *) PATH=$PATH:/usr/local/sbin:/usr/sbin:/sbin ;;
esac
export PATH

# What each round needs, as "what:package": what is a command on PATH, an absolute path, or
# @name, a check of this file that fails while the package is missing. <major> in a package's
# name is clang's major version. These lists are what the scripts install when something is
# missing, and, through --list-packages, what the README says they install.
build_tools() { echo cmake:cmake g++:g++ ninja:ninja-build; }
test_tools() {
  echo /usr/include/gtest/gtest.h:libgtest-dev /usr/include/gmock/gmock.h:libgmock-dev \
    tmux:tmux groff:groff-base dpkg-deb:dpkg dash:dash addr2line:binutils node:nodejs \
    unix2dos:dos2unix iconv:libc-bin setpriv:util-linux man:man-db lintian:lintian \
    @faketime_library:libfaketime strace:strace
}
# clang and the libFuzzer runtime of that clang's version (14 on Debian 12, 19 on Debian 13).
fuzz_tools() { echo clang++:clang @fuzzer_runtime:libclang-rt-\<major\>-dev; }
# Debian's mingw-w64 (the posix-thread compilers, whose C++ runtime has threads), wine to run
# what it builds, and GoogleTest's sources to cross-build it from.
windows_tools() {
  echo x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix \
    x86_64-w64-mingw32-addr2line:binutils-mingw-w64-x86-64 \
    /usr/src/googletest/CMakeLists.txt:googletest flock:util-linux \
    /usr/lib/wine/wine64:wine64 /usr/lib/wine/wineserver:wine
}
# The shared-folder lab (tests/netfs/lab.sh): the guests' kernel, the NFS server and clients,
# Samba, and the tools that make their network.
netfs_tools() {
  echo linux.uml:user-mode-linux rpc.nfsd:nfs-kernel-server mount.nfs:nfs-common \
    rpcbind:rpcbind smbd:samba smbpasswd:samba mount.cifs:cifs-utils insmod:kmod \
    nsenter:util-linux ip:iproute2 pkill:procps
}

# list_packages "what:package"...: the packages, each once, in the order given.
list_packages() {
  local listed=() pair
  for pair in "$@"; do
    case " ${listed[*]} " in *" ${pair#*:} "*) continue ;; esac
    listed+=("${pair#*:}")
  done
  echo "${listed[*]}"
}

# need_tools "what:package" ...: installs the packages of what is missing with apt-get, each
# package once however many of its commands are missing.
need_tools() {
  local missing=() pair what pkg major
  for pair in "$@"; do
    what=${pair%%:*}
    pkg=${pair#*:}
    if [[ $pkg == *"<major>"* ]]; then
      major=$(clang -dumpversion)
      pkg=${pkg//<major>/${major%%.*}}
    fi
    case " ${missing[*]} " in *" $pkg "*) continue ;; esac
    case $what in
      @*) "${what#@}" >/dev/null 2>&1 || missing+=("$pkg") ;;
      /*) [ -e "$what" ] || missing+=("$pkg") ;;
      *) command -v "$what" >/dev/null 2>&1 || missing+=("$pkg") ;;
    esac
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  install_packages "${missing[@]}"
}

# install_packages PACKAGE...: apt-get install, when this is root on a machine that has apt-get.
install_packages() {
  if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null 2>&1; then
    say "missing: $*; install them (apt-get install $*) and run again"
    exit 1
  fi
  say "installing $* with apt-get"
  if [ -z "${TWINCATCH_APT_UPDATED:-}" ]; then
    DEBIAN_FRONTEND=noninteractive apt-get update -qq || true
    export TWINCATCH_APT_UPDATED=1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

# fuzzer_runtime: prints the path of clang's libFuzzer runtime, or fails. Older clang keeps it
# as libclang_rt.fuzzer-<arch>.a, newer clang in a per-target folder as libclang_rt.fuzzer.a;
# clang itself knows where its own runtime lives.
fuzzer_runtime() {
  local arch name path
  arch=$(clang -print-target-triple)
  arch=${arch%%-*}
  for name in "libclang_rt.fuzzer-$arch.a" libclang_rt.fuzzer.a; do
    path=$(clang -print-file-name="$name")
    if [ "$path" != "$name" ] && [ -f "$path" ]; then
      printf '%s\n' "$path"
      return 0
    fi
  done
  return 1
}

# need_fuzzer_tools: clang first, whose version names the runtime's package.
need_fuzzer_tools() {
  need_tools clang++:clang
  need_tools $(fuzz_tools)
  fuzzer_runtime >/dev/null || {
    say "clang has no libFuzzer runtime (libclang_rt.fuzzer) after installing $(list_packages $(fuzz_tools))"
    exit 1
  }
}

# faketime_library: prints where the machine's libfaketime is (its multiarch folder), or fails.
faketime_library() {
  local path
  path=$(dpkg -L libfaketime 2>/dev/null | grep '/faketime/libfaketime\.so\.1$' | head -n 1)
  [ -n "$path" ] && [ -f "$path" ] && printf '%s\n' "$path"
}

# build_preset PRESET [cmake options...]: configures and builds a preset of CMakePresets.json
# (default build/, sanitize build-sanitize/, fuzz build-fuzz/, windows build-windows/).
build_preset() {
  local preset=$1
  shift
  say "configuring the $preset preset"
  (cd "$ROOT" && cmake --preset "$preset" "$@" >/dev/null)
  say "building the $preset preset"
  (cd "$ROOT" && cmake --build --preset "$preset" -- -j"$(nproc)")
}

# configure_and_build DIR [cmake options...]: a build of its own, outside the presets (the
# benchmarks' release builds).
configure_and_build() {
  local dir=$1
  shift
  say "configuring $dir"
  cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja "$@" >/dev/null
  say "building $dir"
  cmake --build "$ROOT/$dir" -- -j"$(nproc)"
}
