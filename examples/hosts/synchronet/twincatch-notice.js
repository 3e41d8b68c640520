// twincatch's notice for Synchronet: copy to /sbbs/mods/ and load it right after the door from
// /sbbs/ctrl/modopts.ini (see modopts.ini in this folder). When the door caught this node's
// caller it wrote noticeN.msg in PCBoard @-code form: shown here with those codes read
// (P_PCBOARD), then deleted, so that the next caller on the node never sees an old notice.
require("sbbsdefs.js", "P_PCBOARD");

// The recipe's folder, where the door writes noticeN.msg (line 2 of nodeN.cfg).
var folder = "/sbbs/xtrn/twincatch/";
var notice = folder + "notice" + bbs.node_num + ".msg";
if (file_exists(notice)) {
  console.printfile(notice, P_PCBOARD);
  file_remove(notice);
}
