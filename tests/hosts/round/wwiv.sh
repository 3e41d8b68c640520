#!/usr/bin/env bash
# The WWIV round of scripts/host-test, inside its namespaces: a fresh board from the WWIV build
# in $HOST_BUILD, the recipe of $PREFIX/share/doc/twincatch/examples/hosts/wwiv laid out as its
# README says, wwivd run as nobody, callers over telnet on 127.0.0.1:2323.
. "$(dirname "$0")/lib.sh"
HOST=wwiv
BBS=$ROUND/wwiv
RECIPE=$PREFIX/share/doc/twincatch/examples/hosts/wwiv
README=$RECIPE/README.md
PORT=2323
DOOR=$BBS/twincatch

ip link set lo up
private_dev

say "laying out a fresh WWIV board in $BBS"
cmake --install "$HOST_BUILD" --prefix "$BBS" >/dev/null
(cd "$BBS" && TERM=vt100 script -qec "./wwivconfig --initialize" /dev/null >"$ROUND/wwivconfig.log" 2>&1) ||
  { flunk "wwivconfig --initialize" "$(tail -5 "$ROUND/wwivconfig.log")"; finish; exit; }
# wwivd: telnet only (it listens on every address of this namespace, which has only the
# loopback device); no SSH, no DNS block lists, no day's-start event.
python3 - "$BBS/data/wwivd.json" <<'EOF'
import json, sys
path = sys.argv[1]
config = json.load(open(path))
w = config["wwivd"]
w.update(telnet_port=2323, ssh_port=-1, binkp_port=-1, do_beginday_event=False,
         do_network_callouts=False, http_address="127.0.0.1")
w["blocking"].update(use_dns_rbl=False, use_dns_cc=False, auto_blocklist=False,
                     max_concurrent_sessions=4)
json.dump(config, open(path, "w"), indent=4)
EOF

# The README's own lines, with the board's folder for /opt/wwiv.
readme_line() {
  grep -E -- "$1" "$README" | head -1 | sed "s|^ *||; s|/opt/wwiv|$BBS|g"
}
say "installing the recipe as its README says"
cp -R "$RECIPE" "$DOOR"
register=$(readme_line '^ *`?cd /opt/wwiv/twincatch && .*touch numbers.dat')
register=${register#\`}
register=${register%%\`*}
check "README step 2: the register is created by its command: $register" sh -c "$register && test -f '$DOOR/numbers.dat'"
for key in NEWUSER_CMD 'SPAWNOPT\[NEWUSER\]'; do
  line=$(readme_line "^       $key *=")
  if [ -n "$line" ]; then
    sed -i "/^\[WWIV\]/a $line" "$BBS/wwiv.ini"
    pass "README step 4: wwiv.ini gets $line"
  else
    flunk "README step 4 names $key"
  fi
done
chown -R nobody:nogroup "$BBS"

say "starting wwivd as nobody, with the package's programs on its PATH"
(cd "$BBS" && exec setpriv --reuid=nobody --regid=nogroup --clear-groups \
  env -i HOME="$BBS" PATH="$PREFIX/bin:/usr/bin:/bin" TERM=vt100 ./wwivd >"$ROUND/wwivd.log" 2>&1) &
WWIVD_PID=$!
trap 'kill $WWIVD_PID $SYSLOG_PID 2>/dev/null' EXIT
wait_port $PORT || { flunk "wwivd listens on $PORT" "$(tail "$ROUND/wwivd.log")"; finish; exit; }

# What every caller of this board answers: the pause prompts, and the logon questions.
COMMON='on More\? \[Y/n/c\] *$ => \r
on \[PAUSE\] *$ => \r
on Hit any key to continue *$ => \r
on Anonymous\? *$ => N
on Copy this mail to others\? *$ => N
on Attach a file to this message\? *$ => N
on Read your mail now\? *$ => N
on Scan All Message Areas For New Messages\? *$ => N'
# The main menu, where a caller who carried on ends up.
MENU='Conference: General'

# new_user HANDLE REAL-NAME PHONE CITY: the dialog of a new account on this board, up to the
# point where WWIV has run NEWUSER_CMD (the password check and the feedback come first). Each
# field is cleared first (Ctrl-X): WWIV fills some with a guess.
new_user() {
  cat <<EOF
expect NN:
send NEW\r
$COMMON
expect Create a new user account
send Y
expect detected.  Use it\?
send Y
on Name \(alias or real\) *: *$ => \x18$1\r
on Real Name *: *$ => \x18$2\r
on Birth Date \(MM/DD/YYYY\) *: *$ => \x1801/15/1980\r
on Sex \(Gender\) *: *$ => M
on Country *: *$ => \r
on ZIP or Postal Code *: *$ => \x1875201\r
on Street Address *: *$ => \x181 Main St\r
on City *: *$ => \x18$4\r
on State *: *$ => \x18TX\r
on Internet Mail Address *: *$ => \x18$(printf %s "$1" | tr 'A-Z ' 'a-z.')@example.com\r
on Voice Phone *: *$ => \x18$3\r
on Data Phone *: *$ => \r
on Callsign *: *$ => \r
on Compaq -> IBM\)\.\s+: *$ => 1\r
expect Item to change or \[Q\] to Quit
off
send Q
$COMMON
on Are you currently a WWIV SysOp\? *$ => N
expect different password \(Y/N\)\? 
send N
expect Your Password: *(?P<pw>\S+)
expect PW: 
send {pw}\r
expect Enter /S at the start of a blank line
expect \]\s*$
send Hello.\r/S\r
EOF
}
# password NAME: the password the call NAME was given.
password() { screen "$1" | sed -n 's/.*Your Password: *\([^ ]*\).*/\1/p' | tr -d '\r' | head -1; }

# returning HANDLE PASSWORD: a caller's later call.
returning() {
  cat <<EOF
expect NN:
send $1\r
$COMMON
on Enter the last 4 digits of your phone number.*: *$ => 0134\r
expect PW: 
send $2\r
expect $MENU
EOF
}

# No standard error of the recipe's programs on a caller's screen.
no_stderr_shown() {
  local s
  s=$(screen "$1")
  if printf '%s' "$s" | grep -E 'twincatch[-a-z]*:|logon:|in module Vaze0001' >/dev/null; then
    printf '%s' "$s" | grep -E 'twincatch[-a-z]*:|logon:|in module Vaze0001' | head -5
    return 1
  fi
}

say "callers"
call_ok "the first account (user 1, the sysop) is made" sysop $PORT "$(new_user 'SAM SYSOP' 'Sam Sysop' 2145559999 Dallas)
expect $MENU"
call_ok "caller A opens an account and reaches the main menu" alice1 $PORT "$(new_user ALICE 'Alice Able' 2145550134 Dallas)
expect $MENU"
check "A is recorded in numbers.dat with WWIV's form of the phone and her real name" \
  has "$DOOR/numbers.dat" '^214-555-0134 Alice Able of Dallas, TX at [0-9:]{5} on [0-9-]{5}'$'\r''$'
check "A's first call shows no notice" sh -c "! grep -q 'Zeze' '$ROUND/calls/alice1.raw'"
check "nothing of the recipe's standard error reaches A" no_stderr_shown alice1
alice_pw=$(password alice1)
call_ok "A calls again and reaches the main menu" alice2 $PORT "$(returning ALICE "$alice_pw")"
call_ok "A calls a third time and reaches the main menu" alice3 $PORT "$(returning ALICE "$alice_pw")"
check "A's return calls catch nobody (no caught.log)" test ! -e "$DOOR/caught.log"
check "A's return calls show no notice" sh -c "! grep -q 'Zeze' '$ROUND/calls/alice2.raw' '$ROUND/calls/alice3.raw'"

call_ok "caller B opens a second account with A's phone, sees the notice and carries on" bob $PORT \
  "$(new_user BOBBY 'Bob Baker' 2145550134 Dallas)
expect TO: +Bob Baker
expect caught Bob Baker trying to create a second account
expect using the number 214-555-0134 at
expect $MENU"
check "B's catch is in caught.log" has "$DOOR/caught.log" '^Bob Baker a.k.a., BOBBY using 214-555-0134 got caught on'
screen bob >"$ROUND/calls/bob.screen"
check "B's notice has no raw @-codes" lacks "$ROUND/calls/bob.screen" '@CLS@|@X[0-9A-F]{2}|@USER@|@PAUSE@'
check "B's notice comes in colour (an SGR sequence right before the caught line)" \
  has "$ROUND/calls/bob.raw" $'\x1b''\[[0-9;]*m *Zeze'"'"'s Duza Varovo caught Bob Baker'
check "B's notice clears the screen (ESC [2J)" has "$ROUND/calls/bob.raw" $'\x1b''\[2J'
check "nothing of the recipe's standard error reaches B" no_stderr_shown bob
check "the sysop is told of B's catch in the system log" logged 'twincatch(\[[0-9]+\])?: caught: "Bob Baker" a.k.a. "BOBBY" with home phone "214-555-0134" on file at '"$DOOR"'/numbers.dat:2'

say "lockout mode"
# README: line 5 of every node's configuration is the lockout flag.
for cfg in "$DOOR"/node*.cfg; do
  sed -i '5s/^N\r$/Y\r/' "$cfg"
done
check "lockout flag Y in every node's file" sh -c "for f in '$DOOR'/node*.cfg; do sed -n 5p \"\$f\" | grep -qx 'Y'\$(printf '\r') || exit 1; done"
call_ok "caller C opens an account with A's phone in lockout mode and sees the notice" carl $PORT \
  "$(new_user CARL 'Carl Crane' 2145550134 Dallas)
expect caught Carl Crane trying to create a second account
expect $MENU"
check "C's names reach gfiles/trashcan.txt within the call" has "$BBS/gfiles/trashcan.txt" '^Carl Crane'$'\r''?$'
check "C's handle reaches gfiles/trashcan.txt within the call" has "$BBS/gfiles/trashcan.txt" '^CARL'$'\r''?$'
check "the sysop is told of C's lockout in the system log" logged 'locked out: "Carl Crane" and alias "CARL"'
call_ok "C's account is refused at the next call (handle typed at NN:, WWIV hangs up)" carl_again $PORT 'expect NN:
send CARL\r
closed'
call_ok "C's real name typed at NN: is refused too (WWIV hangs up)" carl_real $PORT 'expect NN:
send Carl Crane\r
closed'
call_ok "C's handle is refused to a new account (WWIV asks for another name)" carl_new $PORT "expect NN:
send NEW\r
$COMMON
expect Create a new user account
send Y
expect detected.  Use it\?
send Y
expect Name \(alias or real\) *: *\$
send \x18CARL\r
expect you can't use that name"
carl_number=$(screen carl | sed -n 's/.*Your User Number: *\([0-9]*\).*/\1/p' | head -1)
call "carl_number" $PORT "expect NN:
send $carl_number\r
expect PW: "
if [ $? -eq 0 ]; then
  pass "what still gets through, as the README says: C's user number ($carl_number) typed at NN: gets the password prompt"
else
  flunk "C's user number typed at NN: gets the password prompt" "$(cat "$ROUND/calls/carl_number.err")"
fi
for cfg in "$DOOR"/node*.cfg; do
  sed -i '5s/^Y\r$/N\r/' "$cfg"
done

say "failures"
mv "$DOOR/numbers.dat" "$ROUND/numbers.dat.kept"
call_ok "with the register missing, caller D opens an account and carries on" dave $PORT \
  "$(new_user DAVE 'Dave Dunn' 2145550150 Dallas)
expect $MENU"
check "nothing of the recipe's standard error reaches D" no_stderr_shown dave
check "the sysop is told the register is missing (system log)" logged 'twincatch(\[[0-9]+\])?: .*File not found'
check "no register was made in its place" test ! -e "$DOOR/numbers.dat"
mv "$ROUND/numbers.dat.kept" "$DOOR/numbers.dat"

chmod a-w "$DOOR"
call_ok "with the folder not writable, caller E opens an account and carries on" erin $PORT \
  "$(new_user ERIN 'Erin Eads' 2145550160 Dallas)
expect $MENU"
check "nothing of the recipe's standard error reaches E" no_stderr_shown erin
check "the sysop is told the folder is not writable, with its full path (system log)" \
  logged "twincatch-logon: cannot write in $DOOR"
chmod u+w "$DOOR"

finish
