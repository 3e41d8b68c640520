#!/bin/bash
# lab.sh up|down|g NODE 'commands'
#
# Two Linux machines (guests a and b) sharing one folder over real kernel NFS (v4.2, and v3 with
# lockd) and real kernel CIFS (SMB 3.1.1), on a host whose own kernel may have neither. Each
# guest is a User-Mode Linux kernel (Debian's user-mode-linux, with its nfs, nfsd, lockd and cifs
# modules) run as a process, whose root is the host's "/" read-only over hostfs: the door built
# on the host runs unchanged inside. The NFS server is the kernel nfsd of a third guest (s), which
# exports a tmpfs; the SMB server is smbd on the host. All of it lives in a private network
# namespace (10.77.0.0/24 on a bridge): nothing listens on the host's own network.
#
#   up:   boots a, b and s; s exports /run/export; a and b mount it at
#           /run/v4 (nfs4, vers=4.2)   /run/v3 (nfs, vers=3, lockd + statd)
#         and the smbd share (host folder $LAB/smb/share) at
#           /run/smb (cifs vers=3.1.1, default options: cache=strict, actimeo=1)
#   g NODE 'shell commands'   runs them as root in guest NODE, prints their output, returns
#         their status (124 when they take longer than $LAB_WAIT seconds).
#   down: unmounts, halts the guests (killed when they do not halt), stops smbd and the
#         namespace. Safe to call at any stage of up, and twice.
#
# LAB (default /tmp/twincatch-netfs) holds everything; each guest sees it read-write at the same
# path. Needs root, /dev/net/tun and the packages that scripts/netfs-test installs; up ends with
# status 2 when one of their commands is missing, 1 when a step fails.
set -u
LAB=${LAB:-/tmp/twincatch-netfs}
LAB_WAIT=${LAB_WAIT:-600}
GUESTS="a b s"

g() {  # g NODE 'commands'
  local n=$1 c id rc waited=0
  shift
  c=$LAB/ctl/$n
  id=$(date +%s%N)$RANDOM
  [ -d "$c" ] || { echo "no guest $n" >&2; return 125; }
  printf '%s\n' "$*" >"$c/$id.tmp" && mv "$c/$id.tmp" "$c/$id.sh"
  while [ ! -e "$c/$id.rc" ]; do
    sleep 0.1
    waited=$((waited + 1))
    if [ $waited -gt $((LAB_WAIT * 10)) ]; then
      echo "guest $n: no answer after $LAB_WAIT s" >&2
      return 124
    fi
  done
  cat "$c/$id.out"
  rc=$(cat "$c/$id.rc")
  rm -f "$c/$id".*
  return "$rc"
}
ns() { nsenter -t "$(cat "$LAB/nspid")" -n "$@"; }

write_files() {
  mkdir -p "$LAB"/ctl "$LAB"/umltmp "$LAB"/smb/{private,lock,state,cache,run,ncalrpc,share,log}
  chmod 1777 "$LAB/smb/share"
  cat >"$LAB/init.sh" <<INIT
#!/bin/sh
# PID 1 of a guest: root is the host's / (hostfs, read-only); NODE and IP come from the kernel
# command line. Then it runs every $LAB/ctl/NODE/*.sh that appears, once.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
mount -t proc proc /proc; mount -t sysfs sys /sys; mount -t devtmpfs dev /dev 2>/dev/null
mkdir -p /dev/pts /dev/shm; mount -t devpts devpts /dev/pts; mount -t tmpfs tmpfs /dev/shm
for d in /run /var/lib/nfs /var/tmp; do mount -t tmpfs tmpfs \$d; done
mkdir -m 1777 /run/lock  # as a booted system has it
mount -t hostfs -o $LAB none $LAB
hostname "\$NODE"; ip link set lo up; ip addr add "\$IP/24" dev vec0; ip link set vec0 up
K=$KM
for m in net/sunrpc/sunrpc fs/nfs_common/grace fs/lockd/lockd fs/nfs_common/nfs_acl \\
    fs/netfs/netfs fs/fscache/fscache net/dns_resolver/dns_resolver fs/nfs/nfs fs/nfs/nfsv3 \\
    fs/nfs/nfsv4 lib/oid_registry net/sunrpc/auth_gss/auth_rpcgss fs/nfsd/nfsd \\
    lib/asn1_decoder fs/smb/common/cifs_arc4 fs/smb/common/cifs_md4 fs/smb/client/cifs \\
    crypto/hmac crypto/cmac crypto/md4 crypto/sha512_generic crypto/gf128mul \\
    crypto/ghash-generic crypto/ecb crypto/ctr crypto/gcm crypto/ccm crypto/seqiv \\
    crypto/aes_ti crypto/cbc; do [ -e \$K/\$m.ko ] && insmod \$K/\$m.ko; done
mkdir -p /run/rpcbind /var/lib/nfs/sm /var/lib/nfs/sm.bak /var/lib/nfs/v4recovery
rpcbind -w; rpc.statd --no-notify
C=$LAB/ctl/\$NODE; mkdir -p \$C; rm -f \$C/*; echo up > \$C/state
while :; do
  for f in \$C/*.sh; do
    [ -e "\$f" ] || continue; b=\${f%.sh}; mv "\$f" "\$b.run"
    ( sh "\$b.run" > "\$b.out" 2>&1; echo \$? > "\$b.rc.tmp"; mv "\$b.rc.tmp" "\$b.rc" ) &
  done
  [ -e \$C/halt ] && { sync; echo o > /proc/sysrq-trigger; }
  sleep 0.2
done
INIT
  chmod +x "$LAB/init.sh"
  cat >"$LAB/smb/smb.conf" <<CONF
[global]
  server role = standalone server
  bind interfaces only = yes
  interfaces = 10.77.0.1/24
  smb ports = 445
  private dir = $LAB/smb/private
  lock directory = $LAB/smb/lock
  state directory = $LAB/smb/state
  cache directory = $LAB/smb/cache
  pid directory = $LAB/smb/run
  ncalrpc dir = $LAB/smb/ncalrpc
  binddns dir = $LAB/smb/private
  log file = $LAB/smb/log/log.%m
  load printers = no
  printcap name = /dev/null
  disable spoolss = yes
  server min protocol = SMB2_02
[share]
  path = $LAB/smb/share
  read only = no
  create mask = 0666
CONF
}

boot() {  # boot NODE IP TAP
  mkdir -p "$LAB/umltmp/$1"
  ns setsid env TMPDIR="$LAB/umltmp/$1" /usr/bin/linux.uml mem=512M umid="$1" \
    uml_dir="$LAB/umltmp" rootfstype=hostfs rootflags=/ ro init="$LAB/init.sh" \
    vec0:transport=tap,ifname="$3" con0=null,fd:1 con=null ssl=null NODE="$1" IP="$2" \
    </dev/null >"$LAB/$1.log" 2>&1 &
}

# Runs the command given every 0.2 s until it succeeds, at most $1 seconds; 1 if it never did.
wait_until() {
  local tries=$(($1 * 5))
  shift
  until "$@" 2>/dev/null; do
    tries=$((tries - 1))
    [ $tries -gt 0 ] || return 1
    sleep 0.2
  done
}

# Waits until every file named exists, at most $1 seconds for each.
wait_for() {
  local seconds=$1 f
  shift
  for f in "$@"; do
    wait_until "$seconds" test -e "$f" || { echo "lab: $f did not appear" >&2; return 1; }
  done
}

# Says which step of up failed, with what the step's own tools logged where they log.
failed() {
  echo "lab: $1 failed" >&2
  shift
  local f
  for f in "$@"; do
    [ -s "$f" ] && { echo "--- the end of $f:" >&2; tail -n 20 "$f" >&2; }
  done
  return 1
}

# Whether process $1 has left this one's network namespace: until then, ns would run its
# commands on this machine's own network.
in_a_namespace_of_its_own() {
  local its
  its=$(readlink "/proc/$1/ns/net") && [ "$its" != "$(readlink /proc/self/ns/net)" ]
}

up() {
  local uml km n c missing=
  # A missing tool fails the same way at every boot: said at once, with status 2.
  for c in ip nsenter unshare setsid pgrep pkill smbd smbpasswd rpcbind rpc.statd exportfs \
      rpc.mountd rpc.nfsd mount.nfs mount.cifs insmod linux.uml; do
    command -v $c >/dev/null 2>&1 || missing="$missing $c"
  done
  [ -z "$missing" ] ||
    { echo "lab: not installed:$missing (scripts/netfs-test installs them)" >&2; return 2; }
  uml=${UMLV:-$(ls /usr/lib/uml/modules | sort -V | tail -n 1)}  # the installed UML kernel
  KM=/usr/lib/uml/modules/$uml/kernel
  [ -d "$KM" ] || { echo "lab: no UML kernel modules in /usr/lib/uml/modules" >&2; return 1; }
  write_files
  unshare -n sleep infinity </dev/null >"$LAB/unshare.log" 2>&1 &
  echo $! >"$LAB/nspid"
  wait_until 10 in_a_namespace_of_its_own "$(cat "$LAB/nspid")" ||
    failed "making the network namespace (unshare -n)" "$LAB/unshare.log" || return 1
  ns ip link set lo up && ns ip link add br0 type bridge || failed "making the bridge" || return 1
  for n in tapa tapb taps; do
    ns ip tuntap add dev $n mode tap && ns ip link set $n master br0 && ns ip link set $n up ||
      failed "making the tap device $n" || return 1
  done
  ns ip addr add 10.77.0.1/24 dev br0 && ns ip link set br0 up ||
    failed "giving the bridge its address" || return 1
  # smbd's replies leave the host as segments of up to 64 KiB, which the guests' tap network
  # takes only slowly (a read of 8 KB took 1.5 s, of one packet 20 ms): one packet at a time.
  ns ip link set dev br0 gso_max_size 1500 || failed "setting the bridge's gso_max_size" ||
    return 1
  boot a 10.77.0.11 tapa
  boot b 10.77.0.12 tapb
  boot s 10.77.0.20 taps
  # smbpasswd and smbd write their errors to the log files that smb.conf names.
  printf 'secret\nsecret\n' | smbpasswd -c "$LAB/smb/smb.conf" -s -a root >/dev/null ||
    failed "adding the SMB user (smbpasswd)" "$LAB"/smb/log/log.* || return 1
  # Until smbd takes connections on the bridge.
  ns smbd -s "$LAB/smb/smb.conf" -D &&
    wait_until 20 ns bash -c 'exec 3<>/dev/tcp/10.77.0.1/445' ||
    failed "starting smbd" "$LAB"/smb/log/log.* || return 1
  wait_for 120 "$LAB"/ctl/{a,b,s}/state ||
    failed "booting the guests" "$LAB"/{a,b,s}.log || return 1
  g s 'set -e
    mkdir -p /run/export && mount -t tmpfs -o size=256m tmpfs /run/export
    chmod 1777 /run/export
    mount -t nfsd nfsd /proc/fs/nfsd
    touch /var/lib/nfs/etab
    # The grace periods, in which the server takes no new lock: NFSv4 and lockd (NFSv3) each
    # have one, lockd 50 s unless told.
    echo 15 > /proc/fs/nfsd/nfsv4leasetime; echo 15 > /proc/fs/nfsd/nfsv4gracetime
    echo 15 > /proc/sys/fs/nfs/nlm_grace_period
    exportfs -o rw,no_root_squash,fsid=0,insecure,no_subtree_check,sync "*:/run/export"
    rpc.mountd 2>/dev/null; rpc.nfsd 8' || failed "starting the NFS server in guest s" ||
    return 1
  for n in a b; do
    g $n 'set -e
      mkdir -p /run/v4 /run/v3 /run/smb
      mount -t nfs4 -o vers=4.2 10.77.0.20:/ /run/v4
      mount -t nfs -o vers=3 10.77.0.20:/run/export /run/v3
      mount -t cifs -o username=root,password=secret,vers=3.1.1 //10.77.0.1/share /run/smb
      grep -E " (nfs4?|cifs) " /proc/mounts | cut -d" " -f1-4' ||
      failed "mounting the shares in guest $n" "$LAB"/smb/log/log.* || return 1
  done
  date +%s >"$LAB/up-at"
}

# Every process of this lab's guests, their kernels' helpers and a guest still being started
# among them: each names this lab's folder for the guests.
guest_processes() { pgrep -f "uml_dir=$LAB/umltmp " >/dev/null; }

down() {
  local n i halting= quiet=0
  LAB_WAIT=20
  for n in a b; do
    [ -e "$LAB/ctl/$n/state" ] && g $n 'umount -f -l /run/v4 /run/v3 /run/smb' >/dev/null 2>&1
  done
  [ -e "$LAB/ctl/s/state" ] && g s 'rpc.nfsd 0; exportfs -ua; umount /proc/fs/nfsd' >/dev/null 2>&1
  for n in $GUESTS; do
    [ -e "$LAB/ctl/$n/state" ] && touch "$LAB/ctl/$n/halt" && halting=yes
  done
  if [ -n "$halting" ]; then
    for i in $(seq 50); do guest_processes || break; sleep 0.2; done
  fi
  # What did not halt, or was still booting, is killed: until none has been seen for a second,
  # for a guest that up started just before it stopped may not have its kernel's name yet.
  for i in $(seq 50); do
    if pkill -KILL -f "uml_dir=$LAB/umltmp "; then quiet=0; else quiet=$((quiet + 1)); fi
    [ $quiet -ge 5 ] && break
    sleep 0.2
  done
  [ -f "$LAB/smb/run/smbd.pid" ] && kill "$(cat "$LAB/smb/run/smbd.pid")" 2>/dev/null
  sleep 0.5
  if [ -f "$LAB/nspid" ]; then
    kill "$(cat "$LAB/nspid")" 2>/dev/null
    rm -f "$LAB/nspid"
  fi
  rm -rf "$LAB/ctl" "$LAB/umltmp"
}

case ${1:-} in
  up) up ;;
  down) down ;;
  g) shift; g "$@" ;;
  *) echo "usage: $0 up|down|g NODE 'commands'" >&2; exit 2 ;;
esac
