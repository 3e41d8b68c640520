// End-to-end runs of the built door, each in its own node directory, with the clock fixed and
// standard output redirected to a file: every file the run leaves and every byte it writes to
// standard output are compared exactly.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/support/node.h"

namespace twincatch_test {
namespace {

using Files = std::map<std::string, std::string>;

constexpr const char* kAt1405 = "@2001-03-07 14:05:00";
constexpr std::string_view kCrLf = "\r\n";

std::string lines(std::initializer_list<std::string_view> texts) {
  std::string bytes;
  for (std::string_view text : texts) bytes.append(text).append(kCrLf);
  return bytes;
}

struct Caller {
  std::string name = "JANE ROE";
  std::string city = "DALLAS, TX";
  std::string phone = "214-555-0134";
  std::string alias = "JR";
};

// The fixture DOOR.SYS (52 lines as a host writes them) with the caller's four lines replaced,
// cut or extended to `line_count` lines.
std::string drop_file(const Caller& caller, int line_count = 52) {
  const std::string fixture = testdata("door/DOOR.SYS");
  std::vector<std::string> all;
  for (std::size_t start = 0; start < fixture.size();) {
    const std::size_t end = fixture.find(kCrLf, start);
    all.push_back(fixture.substr(start, end - start));
    start = end + kCrLf.size();
  }
  EXPECT_EQ(all.size(), 52u);
  all[9] = caller.name;
  all[10] = caller.city;
  all[11] = caller.phone;
  all[35] = caller.alias;
  all.resize(static_cast<std::size_t>(line_count), "EXTRA");
  std::string bytes;
  for (const std::string& line : all) bytes += line + std::string(kCrLf);
  return bytes;
}

std::string configuration(std::string_view lockout_flag) {
  return lines({"DOOR.SYS", "NOTICE.TXT", "LOCKOUT.TXT", "", lockout_flag, "", ""});
}

Files node_files(const std::string& register_bytes, std::string_view lockout_flag = "N",
                 const Caller& caller = {}) {
  return {{"door.cfg", configuration(lockout_flag)},
          {"DOOR.SYS", drop_file(caller)},
          {"numbers.dat", register_bytes}};
}

// What the door writes for the caller JANE ROE at 14:05 on 7 March.
const std::string kJaneRecord = "214-555-0134 JANE ROE of DALLAS, TX at 14:05 on 03-07\r\n";
const std::string kJaneCatch =
    "JANE ROE a.k.a., JR using 214-555-0134 got caught on 03-07 at 14:05\r\n";
const std::string kJaneNotice =
    "@CLS@\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "@X0ETO:      @USER@\r\n"
    "FROM:    DUZA WARDEN\r\n"
    "\r\n"
    "\r\n"
    "    @X0BZeze's Duza Varovo caught JANE ROE trying to create a second account\r\n"
    "    using the number 214-555-0134 at 14:05 on 03-07.\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "@X0B\r\n"
    "@PAUSE@\r\n";
const std::string kJaneLockoutList = "JANE ROE\r\nJR\r\n";

// Standard output: the banner line, then the outcome messages.
constexpr std::string_view kBannerLine = "\r\n";
std::string new_user_output(std::string_view name) {
  return std::string(kBannerLine) + std::string(name) +
         " is a legitmate new user.  Adding to phone # to NUMBERS.DAT.\r\n";
}
std::string caught_output(std::string_view name) {
  return std::string(kBannerLine) + std::string(name) +
         " already has an account!!!!!  Adding record to CAUGHT.LOG.\r\n";
}
std::string lockout_output(std::string_view name, std::string_view list) {
  return "\a\a\a\a\a\r\n\x1e\r\nLockout mode selected.  Adding " + std::string(name) + " to " +
         std::string(list) + ".\r\n";
}
std::string report(std::string_view message) {
  return "\r\n" + std::string(message) + " in module Vaze0001 at address XXXX:XXXX\r\n";
}

// The notice for another caller or other stamps.
std::string notice(const Caller& caller, std::string_view time, std::string_view date) {
  std::string bytes = kJaneNotice;
  auto replace = [&bytes](std::string_view from, std::string_view to) {
    bytes.replace(bytes.find(from), from.size(), to);
  };
  replace("caught JANE ROE", "caught " + caller.name);
  replace("number 214-555-0134 at 14:05 on 03-07.",
          "number " + caller.phone + " at " + std::string(time) + " on " + std::string(date) + ".");
  return bytes;
}

struct DoorCase {
  std::string name;
  Files before;
  Files changed;  // files the run adds or rewrites; every other file stays as it was
  std::string output;
  std::vector<std::string> arguments = {"door.cfg"};
  std::string faketime = kAt1405;
  long long file_size_limit = -1;  // a full disk past this size
};

void run_case(const DoorCase& c) {
  SCOPED_TRACE(c.name);
  if (c.file_size_limit >= 0 && !kRunsCanLimitFileSize) {
    // Windows has no per-process file-size limit; tests/windows/both_builds_test.sh fills the
    // disk of the Windows build through the limit of the wine process instead.
    std::printf("[ NOT RUN  ] %s: no file-size limit on this host\n", c.name.c_str());
    return;
  }
  Node node;
  for (const auto& [name, bytes] : c.before) node.write_file(name, bytes);
  RunOptions options;
  options.faketime = c.faketime;
  options.file_size_limit = c.file_size_limit;
  const RunResult result = node.run(c.arguments, options);
  EXPECT_TRUE(result.exited) << "signal " << result.signal;
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(with_location_masked(result.standard_output), c.output);
  Files expected = c.before;
  for (const auto& [name, bytes] : c.changed) expected[name] = bytes;
  expect_files(node, expected);
  // Standard error, where hosts log it, gets a copy of the report line, with the step and file
  // after it, and nothing else.
  const std::size_t report_at = c.output.find(" in module ");
  std::string expected_error;
  if (report_at != std::string::npos) {
    const std::size_t start = c.output.rfind(kCrLf, report_at) + kCrLf.size();
    expected_error =
        "twincatch: " + c.output.substr(start, c.output.find(kCrLf, start) - start) + "\n";
  }
  EXPECT_EQ(with_context_cut(with_location_masked(result.standard_error)), expected_error);
}

std::vector<DoorCase> outcome_cases() {
  std::vector<DoorCase> cases;
  cases.push_back({"new user on an empty register",
                   node_files(""),
                   {{"numbers.dat", kJaneRecord}},
                   new_user_output("JANE ROE")});
  cases.push_back({"caught at the record of an earlier call, lockout off",
                   node_files(kJaneRecord),
                   {{"caught.log", kJaneCatch}, {"NOTICE.TXT", kJaneNotice}},
                   caught_output("JANE ROE")});
  for (const char* flag : {"Y", "y", "  Y  "}) {
    cases.push_back({std::string("caught, lockout flag '") + flag + "'",
                     node_files(kJaneRecord, flag),
                     {{"caught.log", kJaneCatch},
                      {"NOTICE.TXT", kJaneNotice},
                      {"LOCKOUT.TXT", kJaneLockoutList}},
                     caught_output("JANE ROE") + lockout_output("JANE ROE", "LOCKOUT.TXT")});
  }
  for (const char* flag : {"N", "", "YES", "yes", "Yes", "\"Y \""}) {
    cases.push_back({std::string("caught, lockout flag '") + flag + "' leaves lockout off",
                     node_files(kJaneRecord, flag),
                     {{"caught.log", kJaneCatch}, {"NOTICE.TXT", kJaneNotice}},
                     caught_output("JANE ROE")});
  }
  {
    DoorCase c{"seven entries on one line with commas",
               node_files(kJaneRecord),
               {{"caught.log", kJaneCatch},
                {"NOTICE.TXT", kJaneNotice},
                {"LOCKOUT.TXT", kJaneLockoutList}},
               caught_output("JANE ROE") + lockout_output("JANE ROE", "LOCKOUT.TXT")};
    c.before["door.cfg"] = "DOOR.SYS,NOTICE.TXT,LOCKOUT.TXT,unused,Y,unused,unused\r\n";
    cases.push_back(c);
  }
  {
    DoorCase c{"several matching lines give one catch",
               node_files("999-999-9999 X\r\n214-555-0134 first\r\n214-555-0134 second\r\n"),
               {{"caught.log", kJaneCatch}, {"NOTICE.TXT", kJaneNotice}},
               caught_output("JANE ROE")};
    cases.push_back(c);
  }
  {
    DoorCase c{"a drop file of 53 lines is read as its first 52",
               node_files(""),
               {{"numbers.dat", kJaneRecord}},
               new_user_output("JANE ROE")};
    c.before["DOOR.SYS"] = drop_file(Caller{}, 53);
    cases.push_back(c);
  }
  {
    DoorCase c{"a drop file whose 52nd line has no line end is complete",
               node_files(""),
               {{"numbers.dat", kJaneRecord}},
               new_user_output("JANE ROE")};
    std::string cut = drop_file(Caller{});
    cut.resize(cut.size() - kCrLf.size());
    c.before["DOOR.SYS"] = cut;
    cases.push_back(c);
  }
  cases.push_back({"the register's last line is compared without a line end",
                   node_files("111-111-1111 A\r\n214-555-0134 by hand"),
                   {{"caught.log", kJaneCatch}, {"NOTICE.TXT", kJaneNotice}},
                   caught_output("JANE ROE")});
  cases.push_back({"a new record after a last line without a line end begins its own line",
                   node_files("111-111-1111 A"),
                   {{"numbers.dat", "111-111-1111 A\r\n" + kJaneRecord}},
                   new_user_output("JANE ROE")});
  {
    // Lines ended by LF alone read as one line: only its first 12 characters are a key.
    const std::string before = "111-111-1111 A\n214-555-0134 B\r\n";
    cases.push_back({"register lines ended by LF alone are one line",
                     node_files(before),
                     {{"numbers.dat", before + kJaneRecord}},
                     new_user_output("JANE ROE")});
  }
  {
    Caller quoted{"ROE, \"JANE\" J.", "DALLAS, \"TX\"", "214-555-0134", "J,R"};
    DoorCase c{
        "commas and quotation marks in a name are taken whole",
        node_files("", "N", quoted),
        {{"numbers.dat", "214-555-0134 ROE, \"JANE\" J. of DALLAS, \"TX\" at 14:05 on 03-07\r\n"}},
        new_user_output(quoted.name)};
    cases.push_back(c);
    DoorCase caught{"commas and quotation marks in a caught name and alias",
                    node_files(kJaneRecord, "Y", quoted),
                    {{"caught.log",
                      "ROE, \"JANE\" J. a.k.a., J,R using 214-555-0134 got caught on 03-07 at "
                      "14:05\r\n"},
                     {"NOTICE.TXT", notice(quoted, "14:05", "03-07")},
                     {"LOCKOUT.TXT", "ROE, \"JANE\" J.\r\nJ,R\r\n"}},
                    caught_output(quoted.name) + lockout_output(quoted.name, "LOCKOUT.TXT")};
    cases.push_back(caught);
  }
  {
    Caller blanks;
    blanks.phone = " 214-555-0134 ";
    cases.push_back(
        {"blanks around the phone are part of it: no match, a new record",
         node_files(kJaneRecord, "N", blanks),
         {{"numbers.dat",
           kJaneRecord + " 214-555-0134  JANE ROE of DALLAS, TX at 14:05 on 03-07\r\n"}},
         new_user_output("JANE ROE")});
  }
  {
    Caller trailing;
    trailing.phone = "214-555-013 ";  // 12 characters with its blank
    cases.push_back(
        {"a 12-character phone with a trailing blank matches only that blank",
         node_files("214-555-0134 JANE ROE\r\n214-555-013 x\r\n", "N", trailing),
         {{"caught.log", "JANE ROE a.k.a., JR using 214-555-013  got caught on 03-07 at 14:05\r\n"},
          {"NOTICE.TXT", notice(trailing, "14:05", "03-07")}},
         caught_output("JANE ROE")});
  }
  for (const char* phone : {"555-0134", "214-555-01345"}) {
    Caller caller;
    caller.phone = phone;
    const std::string own = std::string(phone) + " JANE ROE of DALLAS, TX at 14:05 on 03-07\r\n";
    cases.push_back({std::string("a phone of ") + std::to_string(caller.phone.size()) +
                         " characters never matches the door's own record",
                     node_files(own, "N", caller),
                     {{"numbers.dat", own + own}},
                     new_user_output("JANE ROE")});
  }
  {
    Caller caller;
    caller.phone = "555-0134";
    cases.push_back(
        {"a register line shorter than 12 characters matches the same phone",
         node_files("214-555\r\n555-0134\r\n", "N", caller),
         {{"caught.log", "JANE ROE a.k.a., JR using 555-0134 got caught on 03-07 at 14:05\r\n"},
          {"NOTICE.TXT", notice(caller, "14:05", "03-07")}},
         caught_output("JANE ROE")});
    cases.push_back({"a register line shorter than 12 characters is not a prefix",
                     node_files("214-555\r\n"),
                     {{"numbers.dat", "214-555\r\n" + kJaneRecord}},
                     new_user_output("JANE ROE")});
  }
  {
    // The matching line after the byte 26 is never compared; the new record goes at the 26.
    const std::string before =
        "111-111-1111 A\r\n\x1a"
        "214-555-0134 X\r\n";
    cases.push_back({"a byte 26 ends the register",
                     node_files(before),
                     {{"numbers.dat", "111-111-1111 A\r\n" + kJaneRecord}},
                     new_user_output("JANE ROE")});
  }
  {
    DoorCase c{"a longer notice file is replaced whole",
               node_files(kJaneRecord),
               {{"caught.log", kJaneCatch}, {"NOTICE.TXT", kJaneNotice}},
               caught_output("JANE ROE")};
    std::string old_notice;
    for (int i = 0; i < 200; ++i) old_notice += "an older and much longer notice line\r\n";
    c.before["NOTICE.TXT"] = old_notice;
    c.before["caught.log"] =
        "EARLIER CALLER a.k.a., EC using 111-111-1111 got caught on 01-02 at 03:04\r\n";
    c.changed["caught.log"] = c.before["caught.log"] + kJaneCatch;
    cases.push_back(c);
  }
  {
    DoorCase c{"the last half second of a day is stamped 24:00 on the same date",
               node_files(""),
               {{"numbers.dat", "214-555-0134 JANE ROE of DALLAS, TX at 24:00 on 03-07\r\n"}},
               new_user_output("JANE ROE")};
    c.faketime = "2001-03-07 23:59:59.75";  // frozen
    cases.push_back(c);
  }
  {
    DoorCase c{"stamps 09:03 on 01-01 in the record and the catch",
               node_files(""),
               {{"numbers.dat", "214-555-0134 JANE ROE of DALLAS, TX at 09:03 on 01-01\r\n"}},
               new_user_output("JANE ROE")};
    c.faketime = "@2001-01-01 09:03:00";
    cases.push_back(c);
    DoorCase caught{
        "stamps 09:03 on 01-01 in the catch record and the notice",
        node_files(kJaneRecord),
        {{"caught.log", "JANE ROE a.k.a., JR using 214-555-0134 got caught on 01-01 at 09:03\r\n"},
         {"NOTICE.TXT", notice(Caller{}, "09:03", "01-01")}},
        caught_output("JANE ROE")};
    caught.faketime = "@2001-01-01 09:03:00";
    cases.push_back(caught);
  }
  {
    Caller empty{"", "DALLAS, TX", "214-555-0134", ""};
    cases.push_back(
        {"an empty name and alias leave nothing between the texts",
         node_files(kJaneRecord, "Y", empty),
         {{"caught.log", " a.k.a.,  using 214-555-0134 got caught on 03-07 at 14:05\r\n"},
          {"NOTICE.TXT", notice(empty, "14:05", "03-07")},
          {"LOCKOUT.TXT", "\r\n\r\n"}},
         caught_output("") + lockout_output("", "LOCKOUT.TXT")});
  }
  // The console starts an item on a new line when it does not fit in the 80 columns left.
  for (const std::string& name : {std::string(20, 'N'), std::string(21, 'N')}) {
    Caller caller;
    caller.name = name;
    const std::string message = name.size() > 20 ? name + "\r\n" : name;
    cases.push_back(
        {"new user with a name of " + std::to_string(name.size()) + " characters",
         node_files("", "N", caller),
         {{"numbers.dat", "214-555-0134 " + name + " of DALLAS, TX at 14:05 on 03-07\r\n"}},
         new_user_output(message)});
  }
  for (const std::string& name : {std::string(22, 'N'), std::string(23, 'N')}) {
    Caller caller;
    caller.name = name;
    const std::string message = name.size() > 22 ? name + "\r\n" : name;
    cases.push_back(
        {"caught with a name of " + std::to_string(name.size()) + " characters",
         node_files(kJaneRecord, "N", caller),
         {{"caught.log", name + " a.k.a., JR using 214-555-0134 got caught on 03-07 at 14:05\r\n"},
          {"NOTICE.TXT", notice(caller, "14:05", "03-07")}},
         caught_output(message)});
  }
  {
    DoorCase c{"names are found in the DOS view of the node, whatever their case",
               {{"bbs/door.cfg",
                 lines({"BBS\\DOOR.SYS", "bbs\\notice.txt", "BBS/LOCKOUT.TXT", "", "Y", "", ""})},
                {"bbs/door.sys", drop_file(Caller{})},
                {"numbers.dat", kJaneRecord},
                {"bbs/notice.txt", "old"},
                {"bbs/lockout.txt", "EARLIER\r\nE\r\n"}},
               {{"caught.log", kJaneCatch},
                {"bbs/notice.txt", kJaneNotice},
                {"bbs/lockout.txt", "EARLIER\r\nE\r\n" + kJaneLockoutList}},
               caught_output("JANE ROE") + lockout_output("JANE ROE", "BBS/LOCKOUT.TXT")};
    c.arguments = {"bbs/door.cfg"};
    cases.push_back(c);
  }
  return cases;
}

std::vector<DoorCase> failure_cases() {
  std::vector<DoorCase> cases;
  auto with = [](Files files, const std::string& name, const std::string& bytes) {
    files[name] = bytes;
    return files;
  };
  auto without = [](Files files, const std::string& name) {
    files.erase(name);
    return files;
  };
  {
    DoorCase c{"no configuration path", node_files(""), {}, report("Bad file name or number")};
    c.arguments = {};
    cases.push_back(c);
  }
  {
    DoorCase c{"a blank configuration path", node_files(""), {}, report("Bad file name or number")};
    c.arguments = {"   "};
    cases.push_back(c);
  }
  cases.push_back({"configuration file missing",
                   without(node_files(""), "door.cfg"),
                   {},
                   report("File not found")});
  {
    DoorCase c{"configuration path into a missing directory",
               node_files(""),
               {},
               report("Path not found")};
    c.arguments = {"nodir/door.cfg"};
    cases.push_back(c);
  }
  {
    DoorCase c{
        "configuration path that is not a file name", node_files(""), {}, report("Bad file name")};
    c.arguments = {"door+.cfg"};
    cases.push_back(c);
  }
  cases.push_back({"configuration of six lines",
                   with(node_files(""), "door.cfg",
                        lines({"DOOR.SYS", "NOTICE.TXT", "LOCKOUT.TXT", "", "Y", ""})),
                   {},
                   report("Input past end of file")});
  cases.push_back({"configuration with LF line ends reads as one field",
                   with(node_files(""), "door.cfg", "DOOR.SYS\nNOTICE.TXT\nLOCKOUT.TXT\n\nY\n\n\n"),
                   {},
                   report("Input past end of file")});
  cases.push_back(
      {"empty drop-file path",
       with(node_files(""), "door.cfg", lines({"", "NOTICE.TXT", "LOCKOUT.TXT", "", "N", "", ""})),
       {},
       report("Bad file name or number")});
  cases.push_back(
      {"drop file missing", without(node_files(""), "DOOR.SYS"), {}, report("File not found")});
  cases.push_back({"drop file of 51 lines",
                   with(node_files(""), "DOOR.SYS", drop_file(Caller{}, 51)),
                   {},
                   report("Input past end of file")});
  cases.push_back({"register missing: banner, report, nothing created",
                   without(node_files(""), "numbers.dat"),
                   {},
                   std::string(kBannerLine) + report("File not found")});
  cases.push_back({"notice path into a missing directory: the catch record stays",
                   with(node_files(kJaneRecord), "door.cfg",
                        lines({"DOOR.SYS", "NODIR\\NOTICE.TXT", "LOCKOUT.TXT", "", "Y", "", ""})),
                   {{"caught.log", kJaneCatch}},
                   caught_output("JANE ROE") + report("Path not found")});
  cases.push_back({"empty notice path: the catch record stays",
                   with(node_files(kJaneRecord), "door.cfg",
                        lines({"DOOR.SYS", "", "LOCKOUT.TXT", "", "N", "", ""})),
                   {{"caught.log", kJaneCatch}},
                   caught_output("JANE ROE") + report("Bad file name or number")});
  cases.push_back({"lockout path that is not a file name: catch record, notice and message stay",
                   with(node_files(kJaneRecord), "door.cfg",
                        lines({"DOOR.SYS", "NOTICE.TXT", "LOCK+OUT.TXT", "", "Y", "", ""})),
                   {{"caught.log", kJaneCatch}, {"NOTICE.TXT", kJaneNotice}},
                   caught_output("JANE ROE") + lockout_output("JANE ROE", "LOCK+OUT.TXT") +
                       report("Bad file name")});
  {
    DoorCase c{"the disk is full for the new-user record: the register is unchanged",
               node_files("111-111-1111 A\r\n"),
               {},
               new_user_output("JANE ROE") + report("Disk full")};
    c.file_size_limit = 16;
    cases.push_back(c);
  }
  {
    DoorCase c{"the disk is full for the catch record: no notice is written",
               node_files(kJaneRecord, "Y"),
               {{"caught.log", ""}},
               caught_output("JANE ROE") + report("Disk full")};
    c.file_size_limit = 0;
    cases.push_back(c);
  }
  return cases;
}

TEST(Door, Outcomes) {
  for (const DoorCase& c : outcome_cases()) run_case(c);
}

TEST(Door, Failures) {
  for (const DoorCase& c : failure_cases()) run_case(c);
}

TEST(Door, TheSecondCallWithTheSamePhoneIsCaught) {
  Node node;
  for (const auto& [name, bytes] : node_files("", "Y")) node.write_file(name, bytes);
  RunOptions options;
  options.faketime = kAt1405;
  const RunResult first = node.run({"door.cfg"}, options);
  EXPECT_EQ(first.standard_output, new_user_output("JANE ROE"));
  EXPECT_EQ(node.read_file("numbers.dat"), kJaneRecord);
  EXPECT_FALSE(node.exists("caught.log"));

  options.faketime = "@2001-03-07 14:06:00";
  const RunResult second = node.run({"door.cfg"}, options);
  EXPECT_EQ(second.standard_output,
            caught_output("JANE ROE") + lockout_output("JANE ROE", "LOCKOUT.TXT"));
  EXPECT_EQ(node.read_file("numbers.dat"), kJaneRecord);
  EXPECT_EQ(node.read_file("caught.log"),
            "JANE ROE a.k.a., JR using 214-555-0134 got caught on 03-07 at 14:06\r\n");
  EXPECT_EQ(node.read_file("NOTICE.TXT"), notice(Caller{}, "14:06", "03-07"));
  EXPECT_EQ(node.read_file("LOCKOUT.TXT"), kJaneLockoutList);

  // Caught again: one more catch record and lockout pair, the notice rewritten.
  options.faketime = "@2001-03-07 14:07:00";
  node.run({"door.cfg"}, options);
  EXPECT_EQ(node.read_file("numbers.dat"), kJaneRecord);
  EXPECT_EQ(node.read_file("caught.log"),
            "JANE ROE a.k.a., JR using 214-555-0134 got caught on 03-07 at 14:06\r\n"
            "JANE ROE a.k.a., JR using 214-555-0134 got caught on 03-07 at 14:07\r\n");
  EXPECT_EQ(node.read_file("NOTICE.TXT"), notice(Caller{}, "14:07", "03-07"));
  EXPECT_EQ(node.read_file("LOCKOUT.TXT"), kJaneLockoutList + kJaneLockoutList);
}

}  // namespace
}  // namespace twincatch_test
