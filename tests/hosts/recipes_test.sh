#!/bin/sh
# One host's recipe from examples/hosts, end to end with the built door on the DOOR.SYS that
# host writes: first call a new user, second call caught, lockout mode, and for hosts that
# write LF-only DOOR.SYS the same file given to the door directly.
#   recipes_test.sh synchronet|wwiv|mystic|enigma
. "$(dirname "$0")/lib.sh"
need_vars TWINCATCH_SOURCE_DIR TWINCATCH_BINARY
HOST=${1:?usage: recipes_test.sh HOST}
test_name="recipes_test.sh ($HOST)"
[ -n "$FAKETIME_LIBRARY" ] || fail "libfaketime is not installed (apt-get install libfaketime, then configure again)"
scratch_dir
bin_dir
examples=$TWINCATCH_SOURCE_DIR/examples/hosts
testdata=$TWINCATCH_SOURCE_DIR/testdata/hosts

# set_lockout CONFIG FLAG: line 5 of a CR LF configuration, as the READMEs tell the sysop.
set_lockout() {
  awk -v flag="$2" 'NR == 5 { $0 = flag "\r" } { print }' "$1" >"$1.new" && mv "$1.new" "$1"
}
# set_drop_file CONFIG PATH: line 1 of a CR LF configuration.
set_drop_file() {
  awk -v path="$2" 'NR == 1 { $0 = path "\r" } { print }' "$1" >"$1.new" && mv "$1.new" "$1"
}

# The three calls of one caller, through `call` (set by each host below), in the door folder
# $door: new user, caught, caught in lockout mode. NAME CITY PHONE ALIAS are DOOR.SYS lines
# 10, 11, 12 and 36 as that host writes them.
three_calls() {
  name=$1 city=$2 phone=$3 alias=$4 notice=$5 config=$6
  # Where the sysop's lines of a catch land: standard error, or the system log where the
  # recipe sends standard error there (sysop_log, the logger stand-in's file).
  sysop=${sysop_log:-$SCRATCH/err}
  touch "$door/numbers.dat"
  [ -z "${sysop_log:-}" ] || : >"$sysop_log"
  call
  check_empty "$SCRATCH/err"
  [ -z "${sysop_log:-}" ] || check_empty "$sysop_log"
  check_bytes "$door/numbers.dat" '%s %s of %s at 14:05 on 03-07\r\n' "$phone" "$name" "$city"
  check_missing "$door/caught.log"
  check_missing "$door/$notice"

  [ -z "${sysop_log:-}" ] || : >"$sysop_log"
  call
  record="$phone $name of $city at 14:05 on 03-07"
  check_sysop_lines "$sysop" "$(caught_line "$name" "$alias" "$phone" "$record")"
  check_bytes "$door/numbers.dat" '%s %s of %s at 14:05 on 03-07\r\n' "$phone" "$name" "$city"
  check_bytes "$door/caught.log" '%s a.k.a., %s using %s got caught on 03-07 at 14:05\r\n' \
    "$name" "$alias" "$phone"
  check_lines "$door/$notice" 16
  check_line "$door/$notice" 9 "    @X0BZeze's Duza Varovo caught $name trying to create a second account"
  check_line "$door/$notice" 10 "    using the number $phone at 14:05 on 03-07."
  check_missing "$door/lockout.lst"

  set_lockout "$door/$config" Y
  [ -z "${sysop_log:-}" ] || : >"$sysop_log"
  call
  check_bytes "$door/lockout.lst" '%s\r\n%s\r\n' "$name" "$alias"
  check_lines "$door/caught.log" 2
  check_sysop_lines "$sysop" "$(caught_line "$name" "$alias" "$phone" "$record")" \
    "$(locked_out_line "$name" "$alias")"
}

# lf_direct DROP-FILE: the host's LF-only DOOR.SYS given to the door itself: "Input past end
# of file" on standard output and standard error, and no file changed.
lf_direct() {
  lf=$SCRATCH/lf
  mkdir -p "$lf"
  : >"$lf/numbers.dat"
  printf '%s\r\nnotice1.msg\r\nlockout.lst\r\n\r\nY\r\n\r\n\r\n' "$1" >"$lf/direct.cfg"
  before=$(snapshot "$lf")
  recorded_run "$lf" twincatch direct.cfg
  check_report "$SCRATCH/out" "Input past end of file"
  check_stderr_report "$SCRATCH/err" "Input past end of file"
  [ "$(snapshot "$lf")" = "$before" ] || fail "the failed run changed files:
$(snapshot "$lf")"
}

# sbbs_caller FILE NAME PHONE TIMES-ON HANDLE: the running Synchronet's DOOR.SYS for another
# caller.
sbbs_caller() {
  awk -v name="$2" -v phone="$3" -v times="$4" -v handle="$5" \
    'NR == 10 { $0 = name } NR == 12 { $0 = phone } NR == 16 { $0 = times } NR == 36 { $0 = handle } { print }' \
    "$testdata/synchronet-3.22-running/DOOR.SYS" >"$1"
}

# sbbs_new_user_event DOOR: the recipe's command run as Synchronet runs it in the new-user
# event (times on 0) for new accounts only: A is recorded, B with A's phone caught, and A's
# later calls run no door. Run at every logon instead (times on 2 on A's second call), the door
# catches A by her own record: what the event avoids. With --first-call-only, for a host
# without such an event, A's second call is skipped.
sbbs_new_user_event() {
  fresh=$SCRATCH/event
  rm -rf "$fresh"
  cp -R "$1" "$fresh"
  rm -f "$fresh"/numbers.dat "$fresh"/caught.log "$fresh"/notice*.msg "$fresh"/lockout.lst
  cp "$examples/synchronet/node1.cfg" "$fresh/node1.cfg"
  : >"$fresh/numbers.dat"
  drop=$SCRATCH/sbbs/node1/DOOR.SYS
  event_cmd=$(printf '%s' "$cmd" | sed "s|%f|$drop|; s|%#|1|g")
  sbbs_caller "$drop" "Bob Bravo" 214-555-0134 0 BobB
  # shellcheck disable=SC2086
  recorded_run "$fresh" $event_cmd
  check_empty "$SCRATCH/err"
  check_missing "$fresh/caught.log"
  sbbs_caller "$drop" "Carl Crane" 214-555-0134 0 CarlC
  # shellcheck disable=SC2086
  recorded_run "$fresh" $event_cmd
  check_bytes "$fresh/caught.log" 'Carl Crane a.k.a., CarlC using 214-555-0134 got caught on 03-07 at 14:05\r\n'
  # At every logon: Bob's return call catches Bob.
  sbbs_caller "$drop" "Bob Bravo" 214-555-0134 2 BobB
  # shellcheck disable=SC2086
  recorded_run "$fresh" $event_cmd
  check_line "$fresh/caught.log" 2 'Bob Bravo a.k.a., BobB using 214-555-0134 got caught on 03-07 at 14:05'
  # The guard: the same return call, skipped.
  # shellcheck disable=SC2086
  recorded_run "$fresh" $(printf '%s' "$event_cmd" | sed 's|^twincatch-logon |twincatch-logon --first-call-only |')
  check_lines "$fresh/caught.log" 2
  grep -q '^twincatch-logon: skipped the door for .*line 16 (times on) is 2' "$SCRATCH/err" ||
    fail "the guard did not say it skipped: $(cat "$SCRATCH/err")"
}

# sbbs_phone_prompt DOOR: with the phone question off (line 12 empty) two callers are both
# recorded as new, nothing caught; with it on, the recipe's command (--phone-form) catches a
# second account typed freely by a caller outside the fixed format, but not one that
# Synchronet's 12-character field cut short; with the fixed format the second account is caught.
sbbs_phone_prompt() {
  fresh=$SCRATCH/phone
  drop=$SCRATCH/sbbs/node1/DOOR.SYS
  phone_cmd=$(printf '%s' "$cmd" | sed "s|%f|$drop|; s|%#|1|g")
  # phone_pair FIRST SECOND: Bob then Carl with these phones; sets $caught to the records.
  phone_pair() {
    rm -rf "$fresh"
    mkdir -p "$fresh"
    cp "$examples/synchronet/node1.cfg" "$fresh/"
    : >"$fresh/numbers.dat"
    sbbs_caller "$drop" "Bob Bravo" "$1" 0 BobB
    # shellcheck disable=SC2086
    recorded_run "$fresh" $phone_cmd
    sbbs_caller "$drop" "Carl Crane" "$2" 0 CarlC
    # shellcheck disable=SC2086
    recorded_run "$fresh" $phone_cmd
    caught=$(cat "$fresh/caught.log" 2>/dev/null | wc -l)
    if [ "$caught" -eq 0 ]; then
      check_empty "$SCRATCH/err"
    elif [ "$2" = "$1" ]; then
      check_sysop_lines "$SCRATCH/err" "$(caught_line "Carl Crane" CarlC "$2" "$1 Bob Bravo of *")"
    else
      grep -qF "caught: \"Carl Crane\" a.k.a. \"CarlC\" with home phone \"$2\" (as $1) on file at " "$SCRATCH/err" ||
        fail "the catch of $2 as $1 is not on standard error: $(cat "$SCRATCH/err")"
    fi
  }
  phone_pair "" ""
  [ "$caught" -eq 0 ] && check_lines "$fresh/numbers.dat" 2 || fail "no phone: expected both new"
  for typed in "(214)5550134" "214 555 0134" 2145550134; do
    phone_pair 214-555-0134 "$typed"
    [ "$caught" -eq 1 ] || fail "free-form phone $typed: expected the second account caught"
    check_bytes "$fresh/caught.log" 'Carl Crane a.k.a., CarlC using 214-555-0134 got caught on 03-07 at 14:05\r\n'
  done
  phone_pair 214-555-0134 "(214)555-013"
  [ "$caught" -eq 0 ] || fail "a phone cut to 12 characters: expected no catch"
  phone_pair 214-555-0134 214-555-0134
  [ "$caught" -eq 1 ] || fail "fixed format: expected the second account caught"
}

# sbbs_notice DOOR NOTICE: twincatch-notice.js, run by node with stand-ins for Synchronet's
# objects, on node 1 of DOOR (the program's start-up directory, given relative to ctrl/ as
# the installer writes it): with a notice it tells the sysop (log line, telegram to user 1),
# shows it with P_PCBOARD and deletes it, and another node's notice stays; in lockout mode it
# also copies the lockout list into text/name.can, deletes the account and hangs up; with no
# notice it does nothing.
sbbs_notice() {
  command -v node >/dev/null || fail "node is not installed (apt-get install nodejs)"
  mkdir -p "$SCRATCH/sbbs/ctrl"
  # run_notice: what the script did, as JSON.
  run_notice() {
    node -e '
      const fs = require("fs"), path = require("path"), vm = require("vm");
      const [script, ctrl, text] = process.argv.slice(1);
      const did = [];
      const sandbox = {
        require: (file, name) => { sandbox.P_PCBOARD = 1 << 10; sandbox.USER_DELETED = 1; },
        LOG_WARNING: 4,
        format: (f, ...args) => f.replace(/%[su]/g, () => String(args.shift())),
        log: (level, msg) => did.push(["log", level, msg]),
        backslash: (p) => p.endsWith("/") ? p : p + "/",
        fullpath: (p) => path.resolve(p),
        file_exists: (p) => fs.existsSync(p),
        file_remove: (p) => { did.push(["remove", path.basename(p)]); fs.unlinkSync(p); },
        File: function (p) {
          this.open = () => fs.existsSync(p);
          this.readAll = () => fs.readFileSync(p, "latin1").split("\n").slice(0, -1);
          this.close = () => {};
        },
        console: { printfile: (p, mode) => did.push(["show", path.basename(p), mode === sandbox.P_PCBOARD,
                                                      fs.readFileSync(p, "latin1").includes("@X0B")]) },
        system: { ctrl_dir: ctrl + "/", text_dir: text + "/",
                  put_telegram: (n, msg) => did.push(["telegram", n, /twincatch caught Sidewinder/.test(msg)]),
                  exec: (cmd) => { did.push(["exec", cmd]); return 0; },
                  del_user: (n) => did.push(["del_user", n]) },
        bbs: { node_num: 1, hangup: () => did.push(["hangup"]) },
        user: { alias: "Sidewinder", number: 7, phone: "214-555-0187" },
        xtrn_area: { prog: { twinctch: { startup_dir: "../xtrn/twincatch/" } } },
      };
      vm.runInNewContext(fs.readFileSync(script, "latin1"), sandbox);
      process.stdout.write(JSON.stringify(did.map((d) => d[0] === "log" ? [d[0], d[1], /twincatch: caught Sidewinder/.test(d[2])] : d)));
    ' "$examples/synchronet/twincatch-notice.js" "$SCRATCH/sbbs/ctrl" "$SCRATCH/sbbs/text" >"$SCRATCH/shown" 2>"$SCRATCH/err" ||
      fail "twincatch-notice.js failed: $(cat "$SCRATCH/err")"
  }
  set_lockout "$1/node1.cfg" N
  cp "$1/$2" "$SCRATCH/notice.kept"
  cp "$1/$2" "$1/notice2.msg"
  run_notice
  check_bytes "$SCRATCH/shown" '[["log",4,true],["telegram",1,true],["show","%s",true,true],["remove","%s"]]' "$2" "$2"
  check_missing "$1/$2"
  [ -f "$1/notice2.msg" ] || fail "node 1's hook removed node 2's notice"
  run_notice
  check_bytes "$SCRATCH/shown" '[]'
  cp "$SCRATCH/notice.kept" "$1/$2"
  set_lockout "$1/node1.cfg" Y
  run_notice
  check_bytes "$SCRATCH/shown" '[["log",4,true],["telegram",1,true],["show","%s",true,true],["remove","%s"],["exec","twincatch-lockout-copy \\"%s/lockout.lst\\" \\"%s/sbbs/text/name.can\\""],["del_user",7],["hangup"]]' \
    "$2" "$2" "$1" "$SCRATCH"
  set_lockout "$1/node1.cfg" N
  rm -f "$1/notice2.msg"
}

case $HOST in
  synchronet)
    # Synchronet starts the program in the installer's start-up directory (the .ini's folder)
    # with standard input and output on /dev/null, expanding %f and %# in cmd.
    ini=$examples/synchronet/install-xtrn.ini
    grep -q '^\[prog:[A-Z0-9]\{1,8\}\]$' "$ini" || fail "no [prog:CODE] of at most 8 characters"
    grep -q '^settings = XTRN_NATIVE$' "$ini" || fail "not a native program"
    # Once per new account: the new-user event, never the logon event.
    grep -q '^event = EVENT_NEWUSER$' "$ini" || fail "not run in the new-user event"
    grep -q 'EVENT_LOGON' "$ini" && fail "install-xtrn.ini still names the logon event"
    # XTRN_GAP, the 52-line DOOR.SYS that the running host wrote.
    grep -q '^type = XTRN_GAP$' "$ini" || fail "not the 52-line GAP DOOR.SYS"
    cmd=$(sed -n 's/^cmd = //p' "$ini")
    # Synchronet 3.22 keeps a command line of up to 100 characters (LEN_CMD); the host round
    # installs this one and finds it whole in ctrl/xtrn.ini.
    [ "${#cmd}" -le 100 ] || fail "cmd is longer than 100 characters: $cmd"
    case $cmd in
      "twincatch-logon --phone-form=nnn-nnn-nnnn "*) ;;
      *) fail "cmd does not give the door --phone-form=nnn-nnn-nnnn: $cmd" ;;
    esac

    door=$SCRATCH/sbbs/xtrn/twincatch
    mkdir -p "$SCRATCH/sbbs/node1" "$SCRATCH/sbbs/xtrn"
    cp -R "$examples/synchronet" "$door"
    cp "$testdata/synchronet/DOOR.SYS" "$SCRATCH/sbbs/node1/DOOR.SYS"
    node_cmd=$(printf '%s' "$cmd" | sed "s|%f|$SCRATCH/sbbs/node1/DOOR.SYS|; s|%#|1|g")
    call() {
      set -f
      # shellcheck disable=SC2086
      RUN_STDOUT=/dev/null
      recorded_run "$door" $node_cmd
      RUN_STDOUT=
      set +f
      check_missing "$door/door1.sys"
    }
    three_calls Sidewinder "Dallas, Tx" 214-555-0187 Sidewind notice1.msg node1.cfg
    # The README's way to act on the lockout list, into the name filter it names.
    mkdir -p "$SCRATCH/sbbs/text"
    printf '; names no user may take\nsysop\n' >"$SCRATCH/sbbs/text/name.can"
    recorded_run "$SCRATCH" twincatch-lockout-copy "$door/lockout.lst" "$SCRATCH/sbbs/text/name.can" ||
      fail "twincatch-lockout-copy failed: $(cat "$SCRATCH/err")"
    check_bytes "$SCRATCH/sbbs/text/name.can" '; names no user may take\nsysop\nSidewinder\nSidewind\n'
    # ... and into a name.can that ends, as the stock one does, with the exception '!~': the
    # names go above it, where Synchronet reads them (the README's "above the !~ line").
    printf '%s\n' '; names no user may take' 'sysop' 'guest' 'fuck~' '; the rest may pass' '!~' \
      '; end' >"$SCRATCH/sbbs/text/name.can"
    recorded_run "$SCRATCH" twincatch-lockout-copy "$door/lockout.lst" "$SCRATCH/sbbs/text/name.can" ||
      fail "twincatch-lockout-copy failed: $(cat "$SCRATCH/err")"
    check_bytes "$SCRATCH/sbbs/text/name.can" '%s\n' '; names no user may take' 'sysop' 'guest' \
      'fuck~' '; the rest may pass' 'Sidewinder' 'Sidewind' '!~' '; end'
    lf_direct "$SCRATCH/sbbs/node1/DOOR.SYS"

    # The notice hook: modopts.ini's section is the program's code, and it loads the shipped
    # script, which shows this node's notice with PCBoard codes read and deletes it.
    code=$(sed -n 's/^\[prog:\(.*\)\]$/\1/p' "$ini")
    grep -qx "\[xtrn:$code\]" "$examples/synchronet/modopts.ini" ||
      fail "modopts.ini has no [xtrn:$code] section"
    grep -qx 'eval_after_exec = load("twincatch-notice.js")' "$examples/synchronet/modopts.ini" ||
      fail "modopts.ini does not load twincatch-notice.js after the program"
    sbbs_notice "$door" notice1.msg

    # The new-user event, on the DOOR.SYS the running host wrote: one run per new account.
    sbbs_new_user_event "$door"
    # The phone question, and a fixed format.
    sbbs_phone_prompt "$door"
    ;;

  wwiv)
    # The README configures NEWUSER_CMD, once per new account, and never LOGON_CMD.
    readme=$examples/wwiv/README.md
    grep -qx '       NEWUSER_CMD = /opt/wwiv/twincatch/logon %R %N' "$readme" ||
      fail "the WWIV README does not set NEWUSER_CMD"
    grep -qx '       SPAWNOPT\[NEWUSER\] = STDIO' "$readme" ||
      fail "the WWIV README does not send the command's output to the caller"
    # LOGON_CMD only for the first-call fallback.
    grep '^ *LOGON_CMD *=' "$readme" | grep -v -- ' --first-call-only$' >/dev/null &&
      fail "the WWIV README sets LOGON_CMD without --first-call-only"
    grep -qx '       LOGON_CMD = /opt/wwiv/twincatch/logon %R %N --first-call-only' "$readme" ||
      fail "the WWIV README does not give the first-call fallback"
    # logon sends standard error to the system log through logger: a stand-in keeps its lines.
    mkdir -p "$SCRATCH/logbin"
    printf '#!/bin/sh\ncat >>"%s"\n' "$SCRATCH/syslog" >"$SCRATCH/logbin/logger"
    chmod +x "$SCRATCH/logbin/logger"
    PATH=$SCRATCH/logbin:$PATH
    : >"$SCRATCH/syslog"
    sysop_log=$SCRATCH/syslog
    # WWIV's NEWUSER_CMD, `logon %R %N`, run from WWIV's own folder.
    door=$SCRATCH/wwiv/twincatch
    mkdir -p "$SCRATCH/wwiv/e/1/temp" "$SCRATCH/wwiv/e/2/temp"
    cp -R "$examples/wwiv" "$door"
    cp "$testdata/wwiv/door.sys" "$SCRATCH/wwiv/e/1/temp/door.sys"
    call() {
      recorded_run "$SCRATCH/wwiv" "$door/logon" "$SCRATCH/wwiv/e/1/temp/door.sys" 1
      # The door's console stays off the caller's screen; only the notice may go there.
      grep -q 'already has an account\|Adding record' "$SCRATCH/out" && fail "the door's console reached the caller"
      check_missing "$door/door1.sys"
    }
    # The stock trashcan.txt, which logon copies the lockout list into in lockout mode.
    mkdir -p "$SCRATCH/wwiv/gfiles"
    printf 'SYSOP\r\n' >"$SCRATCH/wwiv/gfiles/trashcan.txt"
    three_calls "Darrell Hughes" "Dallas, TX" 214-555-0187 SIDEWINDER notice1.msg node1.cfg
    # The README's way to act on the lockout list, into the stock trashcan.txt (SYSOP).
    mkdir -p "$SCRATCH/wwiv/gfiles"
    printf 'SYSOP\r\n' >"$SCRATCH/wwiv/gfiles/trashcan.txt"
    recorded_run "$SCRATCH" twincatch-lockout-copy "$door/lockout.lst" "$SCRATCH/wwiv/gfiles/trashcan.txt" ||
      fail "twincatch-lockout-copy failed: $(cat "$SCRATCH/err")"
    check_bytes "$SCRATCH/wwiv/gfiles/trashcan.txt" 'SYSOP\r\nDarrell Hughes\r\nSIDEWINDER\r\n'
    # Node 2 has its own drop-file copy and notice; the register and lists are shared.
    cp "$door/notice1.msg" "$SCRATCH/notice1.before"
    cp "$testdata/wwiv/door.sys" "$SCRATCH/wwiv/e/2/temp/door.sys"
    recorded_run "$SCRATCH/wwiv" "$door/logon" "$SCRATCH/wwiv/e/2/temp/door.sys" 2
    check_lines "$door/caught.log" 3
    check_lines "$door/notice2.msg" 16
    cmp -s "$door/notice1.msg" "$SCRATCH/notice1.before" || fail "node 2 rewrote node 1's notice"
    check_missing "$door/door2.sys"
    # %R relative to the folder WWIV runs the command in: logon changes folder first.
    : >"$sysop_log"
    recorded_run "$SCRATCH/wwiv" "$door/logon" e/1/temp/door.sys 1
    check_sysop_lines "$sysop_log" "$(caught_line "Darrell Hughes" SIDEWINDER 214-555-0187 \
      "214-555-0187 Darrell Hughes of Dallas, TX at 14:05 on 03-07")" \
      "$(locked_out_line "Darrell Hughes" SIDEWINDER)"
    check_lines "$door/caught.log" 4
    # A node number that is not a number is refused before anything runs.
    recorded_run "$SCRATCH/wwiv" "$door/logon" "$SCRATCH/wwiv/e/1/temp/door.sys" "1 x" &&
      fail "logon accepted the node number '1 x'"
    grep -q '^logon: usage' "$SCRATCH/err" || fail "logon said: $(cat "$SCRATCH/err")"
    lf_direct "$SCRATCH/wwiv/e/1/temp/door.sys"

    # The running WWIV's DOOR.SYS for two new users, F then G with F's phone, as NEWUSER_CMD
    # runs for each: F recorded by real name, G caught.
    fresh=$SCRATCH/wwiv/fresh
    cp -R "$examples/wwiv" "$fresh"
    : >"$fresh/numbers.dat"
    running=$testdata/wwiv-5.9-running/door.sys
    cp "$running" "$SCRATCH/wwiv/e/1/temp/door.sys"
    recorded_run "$SCRATCH/wwiv" "$fresh/logon" e/1/temp/door.sys 1
    check_empty "$SCRATCH/err"
    check_bytes "$fresh/numbers.dat" '214-555-0134 Bob Baker of Dallas, TX at 14:05 on 03-07\r\n'
    awk 'NR == 10 { $0 = "Gail Green" } NR == 36 { $0 = "GAILG" } { print }' "$running" \
      >"$SCRATCH/wwiv/e/1/temp/door.sys"
    recorded_run "$SCRATCH/wwiv" "$fresh/logon" e/1/temp/door.sys 1
    check_bytes "$fresh/caught.log" 'Gail Green a.k.a., GAILG using 214-555-0134 got caught on 03-07 at 14:05\r\n'
    # logon passes --first-call-only on: a return call (times on 2) is skipped.
    awk 'NR == 16 { $0 = 2 } { print }' "$running" >"$SCRATCH/wwiv/e/1/temp/door.sys"
    recorded_run "$SCRATCH/wwiv" "$fresh/logon" e/1/temp/door.sys 1 --first-call-only
    check_lines "$fresh/caught.log" 1
    grep -q '^twincatch-logon: skipped the door' "$SCRATCH/syslog" || fail "logon logged: $(cat "$SCRATCH/syslog")"
    check_empty "$SCRATCH/err"
    recorded_run "$SCRATCH/wwiv" "$fresh/logon" e/1/temp/door.sys 1 --other &&
      fail "logon accepted the option --other"

    # wwivd's PATH without twincatch-logon: logon fails, and says so on standard error; with
    # the README's edit (the full path in logon's exec line) it runs.
    cp "$running" "$SCRATCH/wwiv/e/1/temp/door.sys"
    : >"$fresh/numbers.dat"
    : >"$SCRATCH/syslog"
    PATH=$SCRATCH/logbin:/usr/bin:/bin recorded_run "$SCRATCH/wwiv" "$fresh/logon" e/1/temp/door.sys 1
    grep -q 'twincatch-logon: not found' "$SCRATCH/syslog" || fail "no PATH: $(cat "$SCRATCH/syslog")"
    check_empty "$SCRATCH/err"
    check_empty "$fresh/numbers.dat"
    # The README's edit: logon's bin= names the programs' folder.
    sed "s|^bin=\$|bin=$SCRATCH/bin/|" "$fresh/logon" >"$fresh/logon.new"
    mv "$fresh/logon.new" "$fresh/logon"
    chmod +x "$fresh/logon"
    : >"$SCRATCH/syslog"
    PATH=$SCRATCH/logbin:/usr/bin:/bin recorded_run "$SCRATCH/wwiv" "$fresh/logon" e/1/temp/door.sys 1 ||
      fail "logon with bin= set failed: $(cat "$SCRATCH/syslog")"
    check_empty "$SCRATCH/syslog"
    check_lines "$fresh/numbers.dat" 1
    ;;

  mystic)
    # Mystic with /DOS in the door command writes the same DOOR.SYS with CR LF line ends;
    # line 1 of nodeN.cfg is set to it as the README says, and `logon %N` runs the door.
    door=$SCRATCH/mystic/doors/twincatch
    mkdir -p "$SCRATCH/mystic/temp1" "$SCRATCH/mystic/doors"
    cp -R "$examples/mystic" "$door"
    sed 's/$/\r/' "$testdata/mystic/DOOR.SYS" >"$SCRATCH/mystic/temp1/DOOR.SYS"
    set_drop_file "$door/node1.cfg" "$SCRATCH/mystic/temp1/door.sys"
    call() {
      recorded_run "$SCRATCH/mystic" "$door/logon" 1
      check_empty "$SCRATCH/out"
    }
    three_calls "Darrell Hughes" "DALLAS, TX" 214-555-0187 Sidewinder notice1.msg node1.cfg
    cmp -s "$SCRATCH/mystic/temp1/DOOR.SYS" "$testdata/mystic/DOOR.SYS" &&
      fail "the CR LF drop file is the LF one"

    # Without /DOS Mystic writes LF line ends: the door alone fails ...
    cp "$testdata/mystic/DOOR.SYS" "$SCRATCH/mystic/temp1/DOOR.SYS"
    lf_direct "$SCRATCH/mystic/temp1/DOOR.SYS"
    # ... and the README's way round it, WWIV's logon with line 1 set to door1.sys, works.
    rm -f "$door/numbers.dat" "$door/caught.log" "$door/lockout.lst" "$door/notice1.msg"
    cp "$examples/mystic/node1.cfg" "$door/node1.cfg"
    cp "$examples/wwiv/logon" "$door/logon"
    set_drop_file "$door/node1.cfg" door1.sys
    # WWIV's logon sends standard error to the system log through logger: a stand-in keeps it.
    mkdir -p "$SCRATCH/logbin"
    printf '#!/bin/sh\ncat >>"%s"\n' "$SCRATCH/syslog" >"$SCRATCH/logbin/logger"
    chmod +x "$SCRATCH/logbin/logger"
    PATH=$SCRATCH/logbin:$PATH
    : >"$SCRATCH/syslog"
    sysop_log=$SCRATCH/syslog
    call() {
      recorded_run "$SCRATCH/mystic" "$door/logon" "$SCRATCH/mystic/temp1/DOOR.SYS" 1
      # WWIV's logon puts only the notice of a catch on standard output, never the door's console.
      grep -q 'already has an account\|Adding record' "$SCRATCH/out" && fail "the door's console reached the caller"
      check_missing "$door/door1.sys"
    }
    mkdir -p "$SCRATCH/mystic/gfiles"
    printf 'SYSOP\r\n' >"$SCRATCH/mystic/gfiles/trashcan.txt"
    three_calls "Darrell Hughes" "DALLAS, TX" 214-555-0187 Sidewinder notice1.msg node1.cfg

    # The README's path: a new user's only, marked as not tried on a running Mystic.
    readme=$examples/mystic/README.md
    grep -q 'to the path Mystic$' "$readme" && grep -q 'takes for a \*\*new user\*\* only' "$readme" ||
      fail "the Mystic README does not put the door on the new-user path"
    grep -q 'Not tried on a running Mystic' "$readme" || fail "the Mystic README does not say it was not tried"
    # Its fallback, at every logon with --first-call-only: the caller's first call (times on 1)
    # is recorded, the return call (times on 87, as in Mystic's file) skipped, not caught;
    # another caller's first call with that phone is caught.
    rm -f "$door/numbers.dat" "$door/caught.log" "$door/lockout.lst" "$door/notice1.msg"
    : >"$door/numbers.dat"
    mystic_call() {
      awk -v times="$1" -v name="$2" 'NR == 16 { $0 = times } NR == 10 { $0 = name } { print }' \
        "$testdata/mystic/DOOR.SYS" >"$SCRATCH/mystic/temp1/DOOR.SYS"
      recorded_run "$SCRATCH/mystic" "$door/logon" "$SCRATCH/mystic/temp1/DOOR.SYS" 1 --first-call-only
      grep -q 'already has an account\|Adding record' "$SCRATCH/out" && fail "the door's console reached the caller"
    }
    mystic_call 1 "Darrell Hughes"
    check_lines "$door/numbers.dat" 1
    mystic_call 87 "Darrell Hughes"
    check_missing "$door/caught.log"
    grep -q '^twincatch-logon: skipped the door for .*is 87, not a first call' "$SCRATCH/syslog" ||
      fail "the return call was not skipped: $(cat "$SCRATCH/syslog")"
    mystic_call 1 "Wade Tillman"
    check_bytes "$door/caught.log" 'Wade Tillman a.k.a., Sidewinder using 214-555-0187 got caught on 03-07 at 14:05\r\n'
    ;;

  enigma)
    # ENiGMA½ writes CR LF, so the door reads its DOOR.SYS as it is; but line 12 is always the
    # placeholder 123-456-7890, so a different caller is caught too (the README's warning).
    grep -q 'Do not use the door on ENiGMA' "$examples/enigma/README.md" ||
      fail "the ENiGMA README does not warn against using the door"
    door=$SCRATCH/enigma
    mkdir -p "$door/node1"
    cp "$testdata/enigma/DOOR.SYS" "$door/node1/DOOR.SYS"
    printf 'node1/door.sys\r\nnotice1.msg\r\nlockout.lst\r\n\r\nN\r\n\r\n\r\n' >"$door/node1.cfg"
    call() {
      recorded_run "$door" twincatch node1.cfg
    }
    three_calls "Darrell Hughes" "DALLAS, TX" 123-456-7890 Sidewinder notice1.msg node1.cfg
    # Another caller, Wade Tillman alias Kestrel: same placeholder, so caught as well.
    awk 'NR == 10 { $0 = "Wade Tillman\r" } NR == 36 { $0 = "Kestrel\r" } { print }' \
      "$testdata/enigma/DOOR.SYS" >"$door/node1/DOOR.SYS"
    call
    check_line "$door/caught.log" 3 \
      "Wade Tillman a.k.a., Kestrel using 123-456-7890 got caught on 03-07 at 14:05"
    ;;

  *) fail "unknown host $HOST" ;;
esac
echo "$test_name: passed"
