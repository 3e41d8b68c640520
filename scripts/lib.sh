# Shared by the scripts: progress messages and installing what a fresh Debian machine lacks.

say() { printf '==> %s\n' "$*"; }

# need_tools "command:package" ...: installs the packages of missing commands with apt-get.
need_tools() {
  local missing=() pair cmd pkg
  for pair in "$@"; do
    cmd=${pair%%:*}
    pkg=${pair#*:}
    case $cmd in
      /*) [ -e "$cmd" ] || missing+=("$pkg") ;;
      *) command -v "$cmd" >/dev/null 2>&1 || missing+=("$pkg") ;;
    esac
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null 2>&1; then
    say "missing: ${missing[*]}; install them (apt-get install ${missing[*]}) and run again"
    exit 1
  fi
  say "installing ${missing[*]} with apt-get"
  if [ -z "${TWINCATCH_APT_UPDATED:-}" ]; then
    DEBIAN_FRONTEND=noninteractive apt-get update -qq || true
    export TWINCATCH_APT_UPDATED=1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

need_build_tools() {
  need_tools cmake:cmake g++:g++ ninja:ninja-build /usr/include/gtest/gtest.h:libgtest-dev \
    /usr/include/gmock/gmock.h:libgmock-dev
}

# configure_and_build DIR [cmake options...]
configure_and_build() {
  local dir=$1
  shift
  say "configuring $dir"
  cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja "$@" >/dev/null
  say "building $dir"
  cmake --build "$ROOT/$dir" -- -j"$(nproc)"
}
