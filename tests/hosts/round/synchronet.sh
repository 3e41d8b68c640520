#!/usr/bin/env bash
# The Synchronet round of scripts/host-test, inside its namespaces: a fresh board from the
# Synchronet sources and build in $SOURCE, the recipe of
# $PREFIX/share/doc/twincatch/examples/hosts/synchronet installed as its README says, sbbs run
# as nobody, callers over telnet on 127.0.0.1:23.
. "$(dirname "$0")/lib.sh"
HOST=synchronet
BBS=$ROUND/sbbs
RECIPE=$PREFIX/share/doc/twincatch/examples/hosts/synchronet
README=$RECIPE/README.md
PORT=23
DOOR=$BBS/xtrn/twincatch

ip link set lo up
private_dev

say "laying out a fresh Synchronet board in $BBS"
mkdir -p "$BBS/data/user" "$BBS/mods" "$BBS/xtrn"
cp -R "$SOURCE/ctrl" "$SOURCE/text" "$SOURCE/exec" "$BBS/"
for n in 1 2 3 4; do cp -R "$SOURCE/node1" "$BBS/node$n"; done
cp "$SOURCE"/src/sbbs3/gcc.linux.*.exe.release/* "$SOURCE"/src/sbbs3/gcc.linux.*.lib.release/*.so \
  "$SOURCE"/src/sbbs3/scfg/gcc.linux.*.exe.release/scfg "$BBS/exec/"
# The terminal server on 127.0.0.1 only, telnet alone; the other servers off; sbbs drops to
# nobody once its port is bound.
ini=$BBS/ctrl/sbbs.ini
sed -i -e 's/^\(\s*Interface\s*=\).*/\1 127.0.0.1/' \
  -e 's/^\(\s*\(Telnet\|RLogin\|SSH\|POP3\|TLS\)Interface\s*=\).*/\1 127.0.0.1/' \
  -e 's/^\(\s*Options = XTRN_MINIMIZED\) | ALLOW_RLOGIN | ALLOW_SSH/\1/' \
  -e 's/^\(\s*;\s*\)\?User = .*/\tUser = nobody/' -e 's/^\(\s*;\s*\)\?Group = .*/\tGroup = nogroup/' "$ini"
for section in Mail FTP Web Services; do
  sed -i "/^\[$section\]/,/^\[/ s/^\(\s*AutoStart\s*=\).*/\1 false/" "$ini"
done
export SBBSCTRL=$BBS/ctrl
"$BBS/exec/makeuser" Sysop -P sysop-pass -S 90 >"$ROUND/makeuser.log" 2>&1 ||
  { flunk "the sysop account (makeuser)" "$(cat "$ROUND/makeuser.log")"; finish; exit; }

say "installing the recipe as its README says"
readme_line() {
  grep -E -- "$1" "$README" | head -1 | sed "s|^ *||; s|/sbbs/|$BBS/|g"
}
cp -R "$RECIPE" "$DOOR"
register=$(readme_line '`cd /sbbs/xtrn/twincatch && .*touch numbers.dat')
register=${register#*\`}
register=${register%%\`*}
check "README step 2: the register is created by its command: $register" sh -c "$register && test -f '$DOOR/numbers.dat'"
# Step 4: the phone question (UQ_PHONE, 1 << 3, in the new-user questions) and a fixed format.
phonefmt=$(grep -o 'phonefmt=[^`]*' "$README" | head -1)
if [ -n "$phonefmt" ]; then
  q=$(sed -n 's/^\s*questions=//p' "$BBS/ctrl/main.ini" | head -1)
  sed -i "s/^\(\s*questions=\).*/\1$(printf '0x%x' $((q | 8)))/; s/^phonefmt=.*/$phonefmt/" "$BBS/ctrl/main.ini"
  pass "README step 4: the phone question on and $phonefmt in main.ini"
else
  flunk "README step 4 gives a phonefmt= for main.ini"
fi
# Step 5: the installer as the README runs it, from exec/, answering its two questions
# (install it; the first section).
installer=$(grep -o '`jsexec install-xtrn.js [^`]*`' "$README" | head -1 | tr -d '`')
(cd "$BBS/exec" && printf 'Y\n1\n' | eval "./$installer" >"$ROUND/install-xtrn.log" 2>&1)
check "README step 5: $installer installs the program" has "$ROUND/install-xtrn.log" 'installed successfully'
check "the installed entry is the 52-line DOOR.SYS (type 3), in the new-user event (event 3)" \
  sh -c "grep -A8 '^\[prog:.*:TWINCTCH\]' '$BBS/ctrl/xtrn.ini' | grep -qx 'type=3' &&
         grep -A8 '^\[prog:.*:TWINCTCH\]' '$BBS/ctrl/xtrn.ini' | grep -qx 'event=3'"
cmd=$(sed -n 's/^cmd = //p' "$DOOR/install-xtrn.ini")
check "the installed command line is the recipe's, whole (${#cmd} characters)" \
  sh -c "grep -A8 '^\[prog:.*:TWINCTCH\]' '$BBS/ctrl/xtrn.ini' | grep -qxF 'cmd=$cmd'"
# Step 6: the notice script and its hook.
cp "$DOOR/twincatch-notice.js" "$BBS/mods/"
{ echo; cat "$DOOR/modopts.ini"; } >>"$BBS/ctrl/modopts.ini"
pass "README step 6: twincatch-notice.js in mods/, the modopts.ini section added"
chown -R nobody:nogroup "$BBS"

say "starting sbbs, with the package's programs on its PATH"
(cd "$BBS/ctrl" && exec env -i SBBSCTRL="$BBS/ctrl" HOME="$BBS" PATH="$PREFIX/bin:/usr/bin:/bin" \
  "$BBS/exec/sbbs" >"$ROUND/sbbs.log" 2>&1) &
SBBS_PID=$!
trap 'kill $SBBS_PID $SYSLOG_PID 2>/dev/null' EXIT
wait_port $PORT || { flunk "sbbs listens on $PORT" "$(tail "$ROUND/sbbs.log")"; finish; exit; }

COMMON='on \[Hit a key\] *$ => \r
on Hit any key to continue *$ => \r'
# What follows sign-up or a login: the survey, the avatar menu, the bulletins, the questions
# (all answered No).
LOGON='on Where did you hear about this BBS\?\s* => A friend\r
on Press Q to quit[^\r\n]* => Q
on Enter number of bulletin or \[Quit\]: *$ => Q
on \[Yes\] No *$ => N
on \[No\] Yes *$ => N'
# The classic shell's main prompt: Main, the time, [group] and [sub-board].
MENU='Main .*\[[0-9]+\] .*\[[0-9]+\] .*: *$'

# new_user ALIAS PHONE NORTH-AMERICA(Y/N): a new account up to the main menu, through the
# new-user event (the door) and its notice hook.
new_user() {
  cat <<EOF
expect Login:
send New\r
$COMMON
expect automatic terminal type detection
send \r
expect BACKSPACE
send \b
expect mouse reporting
send \r
expect extended ASCII
send \r
expect Enter your full name or alias: 
send $1\r
expect Enter your full real name: 
send $1\r
expect Enter your handle or call-sign: 
send \r
expect Enter your location.*: 
send Austin, TX\r
expect connecting from North America
send $3
expect Enter your voice phone number: 
send $2\r
expect Enter your gender.*: 
send F
expect Enter your birthday.*: 
send 01011980\r
expect Network mail address
send $(printf %s "$1" | tr 'A-Z ' 'a-z.')@example.com\r
expect Forward
send N
expect Is the above information correct
send Y
on Which, Quit or \[1\]: *$ => \r
expect Your password is (?P<pw>\S+)
expect Enter a different password
send N
expect password for verification: 
send {pw}\r
expect Which or \[Q\] to Quit: 
send Q
$LOGON
EOF
}
password() { screen "$1" | sed -n 's/.*Your password is \([^ ]*\).*/\1/p' | tr -d '\r' | head -1; }
returning() {
  cat <<EOF
expect Login:
send $1\r
$COMMON
expect Password: 
send $2\r
$LOGON
expect $MENU
EOF
}
no_stderr_shown() {
  local s
  s=$(screen "$1")
  if printf '%s' "$s" | grep -E 'twincatch[-a-z]*:|in module Vaze0001' >/dev/null; then
    printf '%s' "$s" | grep -E 'twincatch[-a-z]*:|in module Vaze0001' | head -5
    return 1
  fi
}

say "callers"
call_ok "caller A opens an account (phone in the fixed format) and reaches the main menu" alice1 $PORT \
  "$(new_user 'Alice Able' 2145550134 Y)
expect $MENU"
check "A is recorded in numbers.dat" has "$DOOR/numbers.dat" '^214-555-0134 Alice Able of Austin, Tx at [0-9:]{5} on [0-9-]{5}'$'\r''$'
check "A's first call shows no notice" sh -c "! grep -q 'Zeze' '$ROUND/calls/alice1.raw'"
alice_pw=$(password alice1)
call_ok "A calls again and reaches the main menu" alice2 $PORT "$(returning 'Alice Able' "$alice_pw")"
call_ok "A calls a third time and reaches the main menu" alice3 $PORT "$(returning 'Alice Able' "$alice_pw")"
check "A's return calls catch nobody (no caught.log)" test ! -e "$DOOR/caught.log"

call_ok "caller B opens a second account with A's phone, sees the notice and carries on" bob $PORT \
  "$(new_user 'Bob Baker' 2145550134 Y)
expect TO: +Bob Baker
expect caught Bob Baker trying to create a second account
expect using the number 214-555-0134 at
expect $MENU"
check "B's catch is in caught.log" has "$DOOR/caught.log" '^Bob Baker a.k.a., Bob Bake using 214-555-0134 got caught on'
screen bob >"$ROUND/calls/bob.screen"
check "B's notice has no raw @-codes" lacks "$ROUND/calls/bob.screen" '@CLS@|@X[0-9A-F]{2}|@USER@|@PAUSE@'
check "B's notice comes in colour (an SGR sequence right before the caught line)" \
  has "$ROUND/calls/bob.raw" $'\x1b''\[[0-9;]*m *Zeze'"'"'s Duza Varovo caught Bob Baker'
check "nothing of the recipe's standard error reaches B" no_stderr_shown bob
check "the sysop's log has the catch (sbbs's log, from the notice script)" has "$ROUND/sbbs.log" 'twincatch: caught Bob Baker'
check "the sysop has a telegram about the catch" sh -c "grep -rl 'twincatch caught Bob Baker' '$BBS/data/msgs' >/dev/null 2>&1"
check "the door's system-log line for the catch" logged 'caught: "Bob Baker"'

call_ok "caller C answers No to North America and types (214)5550134: caught with --phone-form" carl $PORT \
  "$(new_user 'Carl Crane' '(214)5550134' N)
expect caught Carl Crane trying to create a second account
expect $MENU"

call_ok "caller G answers No and types (214)555-0134, which Synchronet cuts to 12 characters: not caught" gil $PORT \
  "$(new_user 'Gil Gray' '(214)555-0134' N)
expect $MENU"
check "G is recorded with the cut phone, as the README says gets through" \
  has "$DOOR/numbers.dat" '^\(214\)555-013 Gil Gray of '
check "G's call shows no notice" sh -c "! grep -q 'Zeze' '$ROUND/calls/gil.raw'"

say "lockout mode"
for cfg in "$DOOR"/node*.cfg; do
  sed -i '5s/^N\r$/Y\r/' "$cfg"
done
call_ok "caller D opens an account with A's phone in lockout mode, sees the notice and is hung up" dan $PORT \
  "$(new_user 'Dan Dale' 2145550134 Y)
expect caught Dan Dale trying to create a second account
expect \[Hit a key\]
send \r
closed"
check "D's alias reaches text/name.can within the call" has "$BBS/text/name.can" '^Dan Dale'$'\r''?$'
call_ok "D's account is refused at the next call (deleted: Unknown user)" dan_again $PORT "expect Login:
send Dan Dale\r
expect Unknown user"
check "the sysop's log has D's refused login" has "$ROUND/sbbs.log" "Unknown User 'Dan Dale'"
call_ok "D's name is refused to a new account" dan_new $PORT "expect Login:
send New\r
$COMMON
expect automatic terminal type detection
send \r
expect BACKSPACE
send \b
expect mouse reporting
send \r
expect extended ASCII
send \r
expect Enter your full name or alias: 
send Dan Dale\r
expect can't use that name"
for cfg in "$DOOR"/node*.cfg; do
  sed -i '5s/^Y\r$/N\r/' "$cfg"
done

say "failures"
mv "$DOOR/numbers.dat" "$ROUND/numbers.dat.kept"
call_ok "with the register missing, caller E opens an account and carries on" erin $PORT \
  "$(new_user 'Erin Eads' 2145550150 Y)
expect $MENU"
check "nothing of the door's standard error reaches E" no_stderr_shown erin
check "the sysop is told the register is missing (sbbs's log)" has "$ROUND/sbbs.log" 'File not found'
mv "$ROUND/numbers.dat.kept" "$DOOR/numbers.dat"
chmod a-w "$DOOR"
call_ok "with the folder not writable, caller F opens an account and carries on" fay $PORT \
  "$(new_user 'Fay Fox' 2145550160 Y)
expect $MENU"
check "the sysop is told the folder is not writable, with its full path (sbbs's log)" \
  has "$ROUND/sbbs.log" "cannot write in $DOOR"
chmod u+w "$DOOR"

finish
