// twincatch's notice for Synchronet: copy to mods/ and load it right after the door from
// ctrl/modopts.ini (see modopts.ini in this folder). When the door caught this node's caller
// it wrote noticeN.msg in PCBoard @-code form. Then this script tells the sysop (the BBS log
// and a telegram to user 1), shows the caller the notice with those codes read (P_PCBOARD),
// deletes it so that the next caller on the node never sees an old one, and in lockout mode
// copies the lockout list into text/name.can and deletes the caught account and hangs up.
require("sbbsdefs.js", "P_PCBOARD");
require("userdefs.js", "USER_DELETED");

// The recipe's folder is the program's start-up directory (line 2 of nodeN.cfg names the
// notice in it); a relative one is relative to ctrl/.
var folder = xtrn_area.prog["twinctch"].startup_dir;
if (!/^(\/|[A-Za-z]:)/.test(folder))
	folder = system.ctrl_dir + folder;
folder = backslash(fullpath(folder));
var node = bbs.node_num;
var notice = folder + "notice" + node + ".msg";

// Line 5 of the node's configuration: Y or y is lockout mode.
function lockout_mode() {
	var f = new File(folder + "node" + node + ".cfg");
	if (!f.open("r"))
		return false;
	var lines = f.readAll();
	f.close();
	return lines.length >= 5 && /^[Yy]$/.test(lines[4].replace(/\r$/, ""));
}

if (file_exists(notice)) {
	var who = format("%s (user #%u, phone %s)", user.alias, user.number, user.phone);
	var lockout = lockout_mode();
	log(LOG_WARNING, "twincatch: caught " + who + " opening a second account"
		+ (lockout ? "; lockout mode: account deleted" : "") + "; see " + folder + "caught.log");
	system.put_telegram(1, "twincatch caught " + who + " opening a second account on node "
		+ node + (lockout ? "; the account was deleted (lockout mode)" : "") + ".\r\n");
	console.printfile(notice, P_PCBOARD);
	file_remove(notice);
	if (lockout) {
		// The names refused to new users from now on; the door's list may hold names
		// twincatch-lockout-copy keeps back, which it names in the log.
		var copy = system.exec("twincatch-lockout-copy \"" + folder + "lockout.lst\" \""
			+ system.text_dir + "name.can\"");
		if (copy != 0)
			log(LOG_WARNING, "twincatch: twincatch-lockout-copy ended with status " + copy
				+ "; see " + folder + "lockout.lst.review");
		system.del_user(user.number);
		bbs.hangup();
	}
}
