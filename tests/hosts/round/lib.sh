# Shared by the host round's scripts (bash), which scripts/host-test runs as root inside a
# network namespace of their own (only the loopback device) and a mount namespace of their own.
# Each check prints "ok - WHAT" or "not ok - WHAT" and what was seen; the round ends with
# "host-test (HOST): N passed, N failed".

set -u
ROUND_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
passed=0
failed=0

say() { printf '==> %s\n' "$*"; }

# pass WHAT / flunk WHAT [SEEN]: one check's outcome.
pass() {
  passed=$((passed + 1))
  printf 'ok - %s\n' "$1"
}
flunk() {
  failed=$((failed + 1))
  printf 'not ok - %s\n' "$1"
  [ -z "${2:-}" ] || printf '%s\n' "$2" | sed 's/^/    /' | head -40
}

# check WHAT COMMAND...: passes when COMMAND succeeds.
check() {
  local what=$1
  shift
  local out
  if out=$("$@" 2>&1); then pass "$what"; else flunk "$what" "$out"; fi
}

finish() {
  printf 'host-test (%s): %d passed, %d failed\n' "$HOST" "$passed" "$failed"
  [ "$failed" -eq 0 ]
}

# private_dev: a /dev of this mount namespace's own, with the machine's character devices, a
# new pty instance and /dev/log, the round's system log, which syslog_listener.py writes to
# $ROUND/syslog.
private_dev() {
  mount --make-rprivate /
  mkdir -p "$ROUND/olddev"
  mount --bind /dev "$ROUND/olddev"
  mount -t tmpfs -o mode=755 host-test /dev
  local d
  for d in null zero full random urandom tty; do
    touch "/dev/$d"
    mount --bind "$ROUND/olddev/$d" "/dev/$d"
  done
  mkdir /dev/pts /dev/shm
  mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts /dev/pts
  ln -s pts/ptmx /dev/ptmx
  ln -s /proc/self/fd /dev/fd
  : >"$ROUND/syslog"
  python3 "$ROUND_DIR/syslog_listener.py" "$ROUND/log.sock" "$ROUND/syslog" &
  SYSLOG_PID=$!
  trap 'kill $SYSLOG_PID 2>/dev/null' EXIT
  trap 'exit 143' TERM INT
  local i
  for i in $(seq 50); do
    [ -S "$ROUND/log.sock" ] && break
    sleep 0.1
  done
  ln -s "$ROUND/log.sock" /dev/log
}

# wait_port PORT: until something listens on 127.0.0.1:PORT (at most 60 s).
wait_port() {
  local i
  for i in $(seq 600); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# call NAME PORT DIALOG: one caller over telnet following DIALOG (telnet_caller.py); the bytes
# the host sent are kept in $ROUND/calls/NAME.raw, what went wrong in NAME.err.
call() {
  mkdir -p "$ROUND/calls"
  rm -f "$ROUND/calls/$1.raw"
  printf '%s\n' "$3" >"$ROUND/calls/$1.dialog"
  python3 "$ROUND_DIR/telnet_caller.py" "$2" "$ROUND/calls/$1.raw" <"$ROUND/calls/$1.dialog" \
    >"$ROUND/calls/$1.err" 2>&1
}

# call_ok WHAT NAME PORT DIALOG: a call whose every step holds is a passed check.
call_ok() {
  if call "$2" "$3" "$4"; then pass "$1"; else flunk "$1" "$(cat "$ROUND/calls/$2.err")"; fi
}

# screen NAME: what the caller saw, the host's escape sequences taken out.
screen() {
  python3 -c '
import re, sys
data = open(sys.argv[1], "rb").read()
data = re.sub(rb"\xff[\xfb-\xfe].|\xff\xfa.*?\xff\xf0", b"", data, flags=re.S)
sys.stdout.write(re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", data).decode("latin-1"))
' "$ROUND/calls/$1.raw"
}

# logged REGEX: the round's system log has a line matching REGEX (grep -E).
logged() {
  grep -E -- "$1" "$ROUND/syslog" >/dev/null || {
    echo "no line matching '$1' in the system log; it holds:"
    tail -n 15 "$ROUND/syslog"
    return 1
  }
}

# has FILE REGEX / lacks FILE REGEX, with what the file holds when not.
has() {
  grep -E -- "$2" "$1" >/dev/null || {
    echo "no '$2' in $1:"
    tail -n 15 "$1" 2>&1 | cat -v
    return 1
  }
}
lacks() {
  ! grep -E -- "$2" "$1" >/dev/null || {
    echo "'$2' found in $1:"
    grep -E -- "$2" "$1" | head -5 | cat -v
    return 1
  }
}
