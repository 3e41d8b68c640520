// End-to-end runs of the built door that end normally, each in its own node directory, with the
// clock fixed and standard output redirected to a file: every file the run leaves and every
// byte it writes to standard output are compared exactly. Runs that end in a failure are in
// failures_end_to_end_test.cc.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/door_case.h"
#include "tests/support/door_texts.h"
#include "tests/support/memory_run.h"
#include "tests/support/node.h"

namespace twincatch_test {
namespace {

// The caller behind most rows. It must stand before the texts built from it, since objects in one
// source file are initialised in the order they are written.
const Caller kJane;
const std::string kJaneRecord = new_user_record(kJane);
const std::string kJaneCatch = catch_record(kJane);
const std::string kJaneNotice = notice(kJane);
const std::string kJaneLockoutList = lockout_lines(kJane);

// Standard output of the three outcomes.
std::string new_user(std::string_view name) { return kBannerOutput + new_user_output(name); }
std::string caught(std::string_view name) { return kBannerOutput + caught_output(name); }
// A lockout comes on top of a catch, so its output is the whole caught output with the lockout
// text behind it.
std::string locked_out(std::string_view name, std::string_view list) {
  return caught(name) + lockout_output(name, list);
}

// Each row holds its name, the files before the run, the expected standard output, and the files
// the run creates or changes with their full new contents. A file that is not in the last set must
// stay as it was. Names must differ from row to row, because GoogleTest refuses two tests of one
// name in a suite.
std::vector<DoorCase> outcome_cases() {
  std::vector<DoorCase> cases;
  cases.push_back({"new user on an empty register",
                   node_files(""),
                   new_user("JANE ROE"),
                   {{"numbers.dat", kJaneRecord}}});
  // numbers.dat is not among the changes: a caught caller gets no second record in the register.
  cases.push_back({"caught at the record of an earlier call, lockout off",
                   node_files(kJaneRecord),
                   caught("JANE ROE"),
                   {{"caught.log", kJaneCatch}, {"NOTICE.TXT", kJaneNotice}}});
  // Each flag with a name of its own: the names become test names, which keep no quotes.
  const std::pair<const char*, const char*> on[] = {
      {"Y", "Y"}, {"y", "lower-case y"}, {"  Y  ", "Y between blanks"}};
  for (const auto& [flag, said] : on) {
    cases.push_back({std::string("caught, lockout flag ") + said,
                     node_files(kJaneRecord, flag),
                     locked_out("JANE ROE", "LOCKOUT.TXT"),
                     {{"caught.log", kJaneCatch},
                      {"NOTICE.TXT", kJaneNotice},
                      {"LOCKOUT.TXT", kJaneLockoutList}}});
  }
  // The door reads the lockout list's end only, so that its two lines begin a line of their own.
  cases.push_back({"a lockout after a last line without a line end begins its own line",
                   with(node_files(kJaneRecord, "Y"), "LOCKOUT.TXT", "EARLIER NAME"),
                   locked_out("JANE ROE", "LOCKOUT.TXT"),
                   {{"caught.log", kJaneCatch},
                    {"NOTICE.TXT", kJaneNotice},
                    {"LOCKOUT.TXT", "EARLIER NAME\r\n" + kJaneLockoutList}}});
  // Only a lone Y, in either case, turns lockout on. Blanks outside quotation marks are dropped,
  // as the rows above show, but blanks inside them are kept, so the quoted entry is Y and a blank,
  // which is not Y.
  const std::pair<const char*, const char*> off[] = {
      {"N", "N"},     {"", "empty"},
      {"YES", "YES"}, {"yes", "lower-case yes"},
      {"Yes", "Yes"}, {"\"Y \"", "quoted Y and a blank"}};
  for (const auto& [flag, said] : off) {
    cases.push_back({std::string("caught, lockout flag ") + said + " leaves lockout off",
                     node_files(kJaneRecord, flag),
                     caught("JANE ROE"),
                     {{"caught.log", kJaneCatch}, {"NOTICE.TXT", kJaneNotice}}});
  }
  // Commas part the entries just as line ends do. The flag is the fifth entry; the fourth, sixth
  // and seventh hold a filler word that must have no effect on the outcome.
  cases.push_back({"seven entries on one line with commas",
                   with(node_files(kJaneRecord), "door.cfg",
                        "DOOR.SYS,NOTICE.TXT,LOCKOUT.TXT,unused,Y,unused,unused\r\n"),
                   locked_out("JANE ROE", "LOCKOUT.TXT"),
                   {{"caught.log", kJaneCatch},
                    {"NOTICE.TXT", kJaneNotice},
                    {"LOCKOUT.TXT", kJaneLockoutList}}});
  // The first line does not match, so the search has to go on past it; the two lines that do match
  // must still give one catch record and one notice.
  cases.push_back({"several matching lines give one catch",
                   node_files("999-999-9999 X\r\n214-555-0134 first\r\n214-555-0134 second\r\n"),
                   caught("JANE ROE"),
                   {{"caught.log", kJaneCatch}, {"NOTICE.TXT", kJaneNotice}}});
  cases.push_back({"a drop file of 53 lines is read as its first 52",
                   with(node_files(""), "DOOR.SYS", drop_file(kJane, 53)),
                   new_user("JANE ROE"),
                   {{"numbers.dat", kJaneRecord}}});
  {
    std::string cut = drop_file(kJane);
    cut.resize(cut.size() - kCrLf.size());
    cases.push_back({"a drop file whose 52nd line has no line end is complete",
                     with(node_files(""), "DOOR.SYS", cut),
                     new_user("JANE ROE"),
                     {{"numbers.dat", kJaneRecord}}});
  }
  cases.push_back({"the register's last line is compared without a line end",
                   node_files("111-111-1111 A\r\n214-555-0134 by hand"),
                   caught("JANE ROE"),
                   {{"caught.log", kJaneCatch}, {"NOTICE.TXT", kJaneNotice}}});
  // The record must be preceded by a line end. Joined to the old last line, its phone would not
  // stand at the start of a line, and the caller's next call would find no match.
  cases.push_back({"a new record after a last line without a line end begins its own line",
                   node_files("111-111-1111 A"),
                   new_user("JANE ROE"),
                   {{"numbers.dat", "111-111-1111 A\r\n" + kJaneRecord}}});
  {
    // Lines ended by LF alone read as one line: only its first 12 characters are a key.
    const std::string before = "111-111-1111 A\n214-555-0134 B\r\n";
    // The second phone starts at the 16th character of the joined line, outside the 12 that are
    // compared, so the caller counts as new. The lone LF must also stay as it is in the file.
    cases.push_back({"register lines ended by LF alone are one line",
                     node_files(before),
                     new_user("JANE ROE"),
                     {{"numbers.dat", before + kJaneRecord}}});
  }
  {
    // Lines of the drop file are taken whole, unlike the entries of door.cfg, where commas part
    // and quotation marks enclose. The name, city and alias here would fall apart under those
    // rules.
    const Caller quoted{"ROE, \"JANE\" J.", "DALLAS, \"TX\"", "214-555-0134", "J,R"};
    cases.push_back({"commas and quotation marks in a name are taken whole",
                     node_files("", "N", quoted),
                     new_user(quoted.name),
                     {{"numbers.dat", new_user_record(quoted)}}});
    cases.push_back({"commas and quotation marks in a caught name and alias",
                     node_files(kJaneRecord, "Y", quoted),
                     locked_out(quoted.name, "LOCKOUT.TXT"),
                     {{"caught.log", catch_record(quoted)},
                      {"NOTICE.TXT", notice(quoted)},
                      {"LOCKOUT.TXT", lockout_lines(quoted)}}});
  }
  {
    Caller blanks;
    // The phone has 14 characters with its blanks, while a register line is compared by its first
    // 12, here 214-555-0134, so the two cannot be equal.
    blanks.phone = " 214-555-0134 ";
    cases.push_back({"blanks around the phone are part of it: no match, a new record",
                     node_files(kJaneRecord, "N", blanks),
                     new_user("JANE ROE"),
                     {{"numbers.dat", kJaneRecord + new_user_record(blanks)}}});
  }
  {
    Caller trailing;
    // The first register line has the key 214-555-0134, which ends in 4 and not in a blank. The
    // second line's first 12 characters are 214-555-013 and the blank behind it, which equal this
    // phone.
    trailing.phone = "214-555-013 ";  // 12 characters with its blank
    cases.push_back({"a 12-character phone with a trailing blank matches only that blank",
                     node_files("214-555-0134 JANE ROE\r\n214-555-013 x\r\n", "N", trailing),
                     caught("JANE ROE"),
                     {{"caught.log", catch_record(trailing)}, {"NOTICE.TXT", notice(trailing)}}});
  }
  // A record starts with the phone, but its key is always 12 characters. For the phone of 8 the
  // key takes in some of the text behind it; for the phone of 13 it loses the last digit. Neither
  // key equals the phone, so the same caller is new again and a second, equal record is added.
  for (const char* phone : {"555-0134", "214-555-01345"}) {
    Caller caller;
    caller.phone = phone;
    const std::string own = new_user_record(caller);
    cases.push_back({std::string("a phone of ") + std::to_string(caller.phone.size()) +
                         " characters never matches the door's own record",
                     node_files(own, "N", caller),
                     new_user("JANE ROE"),
                     {{"numbers.dat", own + own}}});
  }
  {
    Caller caller;
    caller.phone = "555-0134";
    // A short line is its own key, without padding: the second line is just 555-0134 and equals
    // the phone of 8 characters.
    cases.push_back({"a register line shorter than 12 characters matches the same phone",
                     node_files("214-555\r\n555-0134\r\n", "N", caller),
                     caught("JANE ROE"),
                     {{"caught.log", catch_record(caller)}, {"NOTICE.TXT", notice(caller)}}});
    cases.push_back({"a register line shorter than 12 characters is not a prefix",
                     node_files("214-555\r\n"),
                     new_user("JANE ROE"),
                     {{"numbers.dat", "214-555\r\n" + kJaneRecord}}});
  }
  {
    // The matching line after the byte 26 is never compared; no record is written over it
    // (tests/hostile_files_test.cc has the byte 26's other cases).
    const std::string before =
        "111-111-1111 A\r\n\x1a"
        "214-555-0134 X\r\n";
    // The search stops at the byte 26, so the caller counts as new and the new-user text is shown.
    // The record is then not written and the error report follows. The empty set of changes asks
    // that the register keep every byte, those after the byte 26 included.
    cases.push_back({"a byte 26 ends the register",
                     node_files(before),
                     new_user("JANE ROE") + report_output("Path/File access error"),
                     {}});
  }
  {
    std::string old_notice;
    // Makes the old notice far longer than the new one. If the new text were written over the old
    // without cutting the file, the rest of these lines would remain behind it.
    for (int i = 0; i < 200; ++i) old_notice += "an older and much longer notice line\r\n";
    const std::string old_log =
        "EARLIER CALLER a.k.a., EC using 111-111-1111 got caught on 01-02 at 03:04\r\n";
    Files before = node_files(kJaneRecord);
    before["NOTICE.TXT"] = old_notice;
    before["caught.log"] = old_log;
    // The two files are treated in opposite ways: the catch record is added behind the old log,
    // while the notice keeps nothing of its former text.
    cases.push_back({"a longer notice file is replaced whole",
                     before,
                     caught("JANE ROE"),
                     {{"caught.log", old_log + kJaneCatch}, {"NOTICE.TXT", kJaneNotice}}});
  }
  {
    DoorCase c{"the last half second of a day is stamped 24:00 on the same date",
               node_files(""),
               new_user("JANE ROE"),
               {{"numbers.dat", new_user_record(kJane, {"24:00", "03-07"})}}};
    // 59.75 seconds round up to 24:00:00, whose first five characters give the stamp 24:00. The
    // date is not carried along, so the record says 03-07 and not 03-08.
    c.faketime = "2001-03-07 23:59:59.75";  // frozen
    cases.push_back(c);
  }
  {
    const Stamps new_year{"09:03", "01-01"};
    DoorCase c{"stamps 09:03 on 01-01 in the record",
               node_files(""),
               new_user("JANE ROE"),
               {{"numbers.dat", new_user_record(kJane, new_year)}}};
    // A start on the full minute leaves room for a clock that moves during the run: rounding
    // reaches 09:04 only at 59.50 seconds. The leading zeros of hour, minute, month and day are
    // all put to the test.
    c.faketime = "@2001-01-01 09:03:00";
    cases.push_back(c);
    DoorCase caught_then{
        "stamps 09:03 on 01-01 in the catch record and the notice",
        node_files(kJaneRecord),
        caught("JANE ROE"),
        {{"caught.log", catch_record(kJane, new_year)}, {"NOTICE.TXT", notice(kJane, new_year)}}};
    caught_then.faketime = "@2001-01-01 09:03:00";
    cases.push_back(caught_then);
  }
  {
    // The catch record is written out here rather than built by a helper. It begins with a blank
    // and has two blanks before "using", where the name and the alias would stand. The lockout
    // list still gets its two lines, both empty.
    const Caller empty{"", "DALLAS, TX", "214-555-0134", ""};
    cases.push_back(
        {"an empty name and alias leave nothing between the texts",
         node_files(kJaneRecord, "Y", empty),
         locked_out("", "LOCKOUT.TXT"),
         {{"caught.log", " a.k.a.,  using 214-555-0134 got caught on 03-07 at 14:05\r\n"},
          {"NOTICE.TXT", notice(empty)},
          {"LOCKOUT.TXT", "\r\n\r\n"}}});
  }
  {
    // A created file gets the 8.3 form of its configured name: the extension is cut to three.
    Files files = node_files(kJaneRecord);
    files["door.cfg"] = configuration("DOOR.SYS", "NOTICE9.TEXT", "LOCKOUT.TXT", "N");
    cases.push_back({"a notice named with a long extension is created in its 8.3 form",
                     files,
                     caught("JANE ROE"),
                     {{"caught.log", kJaneCatch}, {"NOTICE9.TEX", kJaneNotice}}});
  }
  // The console starts an item on a new line when it does not fit in the 80 columns left.
  for (const std::string& name : {std::string(20, 'N'), std::string(21, 'N')}) {
    Caller caller;
    caller.name = name;
    // The break is expected behind the name, not before it: after 20 characters what follows stays
    // on the line, after 21 it starts a new one.
    const std::string shown = name.size() > 20 ? name + "\r\n" : name;
    cases.push_back({"new user with a name of " + std::to_string(name.size()) + " characters",
                     node_files("", "N", caller),
                     new_user(shown),
                     {{"numbers.dat", new_user_record(caller)}}});
  }
  for (const std::string& name : {std::string(22, 'N'), std::string(23, 'N')}) {
    Caller caller;
    caller.name = name;
    // The caught text leaves room for two characters more than the new-user text, so the break
    // comes with 23.
    const std::string shown = name.size() > 22 ? name + "\r\n" : name;
    // The register still holds JANE ROE's record. The phone alone decides the match, and the catch
    // record and the notice take the name of the present caller.
    cases.push_back({"caught with a name of " + std::to_string(name.size()) + " characters",
                     node_files(kJaneRecord, "N", caller),
                     caught(shown),
                     {{"caught.log", catch_record(caller)}, {"NOTICE.TXT", notice(caller)}}});
  }
  {
    // The configured names differ from the stored ones in case and use both kinds of slash. The
    // existing files must be found and changed under their stored names, with no second file
    // beside them, while the screen shows the lockout list's name as configured. numbers.dat and
    // caught.log stay at the top of the node, not beside door.cfg.
    DoorCase c{"names are found in the DOS view of the node, whatever their case",
               {{"bbs/door.cfg",
                 configuration("BBS\\DOOR.SYS", "bbs\\notice.txt", "BBS/LOCKOUT.TXT", "Y")},
                {"bbs/door.sys", drop_file(kJane)},
                {"numbers.dat", kJaneRecord},
                {"bbs/notice.txt", "old"},
                {"bbs/lockout.txt", "EARLIER\r\nE\r\n"}},
               locked_out("JANE ROE", "BBS/LOCKOUT.TXT"),
               {{"caught.log", kJaneCatch},
                {"bbs/notice.txt", kJaneNotice},
                {"bbs/lockout.txt", "EARLIER\r\nE\r\n" + kJaneLockoutList}}};
    // door.cfg is not at the top of the node here, so the run has to be given its path.
    c.arguments = {"bbs/door.cfg"};
    cases.push_back(c);
  }
  return cases;
}

// One test per row: Door/Outcomes.EachRow/<the row's name>.
class Outcomes : public ::testing::TestWithParam<DoorCase> {};
// Runs the built program, with a node directory for each row.
TEST_P(Outcomes, EachRow) { run_door_case(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Door, Outcomes, ::testing::ValuesIn(outcome_cases()), RowName());

// The same rows in this process over the in-memory host, on both builds.
class OutcomesInMemory : public ::testing::TestWithParam<DoorCase> {};
// Uses the same expectations without starting the program. A row that fails in Outcomes but passes
// here points to the real host or the program's start rather than to the door's own logic.
TEST_P(OutcomesInMemory, InProcess) { run_door_case_in_memory(GetParam()); }
INSTANTIATE_TEST_SUITE_P(DoorInMemory, OutcomesInMemory, ::testing::ValuesIn(outcome_cases()),
                         RowName());

// Three runs share one node, so each finds the files the last one left. This ties together what
// the rows check apart: the record that one run writes must be one that the next run matches.
TEST(Door, TheSecondCallWithTheSamePhoneIsCaught) {
  Node node;
  // Lockout is on from the start, yet the first call must leave no catch, because the register is
  // still empty.
  node.write_files(node_files("", "Y"));
  RunOptions options;
  options.faketime = kAt1405;
  const RunResult first = node.run({"door.cfg"}, options);
  EXPECT_EQ(first.standard_output, new_user("JANE ROE"));
  EXPECT_EQ(node.read_file("numbers.dat"), kJaneRecord);
  EXPECT_FALSE(node.exists("caught.log"));

  const Stamps at1406{"14:06", "03-07"};
  options.faketime = "@2001-03-07 14:06:00";
  const RunResult second = node.run({"door.cfg"}, options);
  EXPECT_EQ(second.standard_output, locked_out("JANE ROE", "LOCKOUT.TXT"));
  // Still the single record of the first call, with its stamp of 14:05.
  EXPECT_EQ(node.read_file("numbers.dat"), kJaneRecord);
  EXPECT_EQ(node.read_file("caught.log"), catch_record(kJane, at1406));
  EXPECT_EQ(node.read_file("NOTICE.TXT"), notice(kJane, at1406));
  EXPECT_EQ(node.read_file("LOCKOUT.TXT"), kJaneLockoutList);

  // Caught again: one more catch record and lockout pair, the notice rewritten.
  const Stamps at1407{"14:07", "03-07"};
  options.faketime = "@2001-03-07 14:07:00";
  // Only the files are compared after this run; its standard output is not.
  node.run({"door.cfg"}, options);
  EXPECT_EQ(node.read_file("numbers.dat"), kJaneRecord);
  EXPECT_EQ(node.read_file("caught.log"),
            catch_record(kJane, at1406) + catch_record(kJane, at1407));
  EXPECT_EQ(node.read_file("NOTICE.TXT"), notice(kJane, at1407));
  // The list is not searched for the name before it is added to, so a caller caught twice stands
  // in it twice.
  EXPECT_EQ(node.read_file("LOCKOUT.TXT"), kJaneLockoutList + kJaneLockoutList);
}

}  // namespace
}  // namespace twincatch_test
