// twincatch-check on small boards: each case is the clean node of testdata/check/clean with the
// files of its own testdata/check folder laid over it, and gives exactly its findings.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "lockout_copy/lockout_copy.h"
#include "tests/support/node.h"
#include "tests/support/rows.h"

namespace twincatch_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNobody = kOtherUser;

struct CheckCase {
  std::string name;  // its folder under testdata/check, if it has files of its own
  std::vector<std::string> arguments = {"door.cfg"};
  std::map<std::string, std::string> from_testdata = {};  // node file, testdata file
  std::map<std::string, std::string> written = {};        // node file, bytes
  std::vector<std::string> removed = {};
  std::vector<std::string> read_only = {};
  bool folder_read_only = false;  // the node folder, with its files writable by anyone
  int exit_status = 1;
};

void lay_over(const Node& node, const std::string& folder) {
  const fs::path from = fs::path(TWINCATCH_TESTDATA) / "check" / folder;
  if (!fs::exists(from)) return;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = fs::relative(entry.path(), from).generic_string();
    node.write_file(relative, testdata("check/" + folder + "/" + relative));
  }
}

std::string replaced(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// "{node}" as the host names the node, "{dos-node}" as the door does.
std::string with_node(const std::string& text, const std::string& root) {
  return replaced(replaced(text, "{node}", root), "{dos-node}", "C:" + replaced(root, "/", "\\"));
}

// Node configurations as the WWIV and Synchronet recipes write them: twincatch-logon's copy.
constexpr const char* kLogonNode1 = "door1.sys\r\nCAUGHT.TXT\r\nLOCKOUT.LST\r\n\r\nY\r\n\r\n\r\n";
constexpr const char* kLogonNode2 = "door2.sys\r\nCAUGHT.TXT\r\nLOCKOUT.LST\r\n\r\nY\r\n\r\n\r\n";

constexpr const char* kAsRoot =
    " (access judged as root: give --user and the BBS user the door runs as)";
std::vector<CheckCase> check_cases() {
  const std::string long_line = std::string(40000, '9') + "\r\n";
  // 700 records ended by LF alone after a first one: to the door, one line of some 40,000.
  std::string lf_records = "972-555-0101 ANN LEE of PLANO, TX at 09:03 on 01-01\r\n";
  for (int i = 1000; i < 1700; ++i) {
    lf_records += "214-555-" + std::to_string(i) + " CALLER of DALLAS, TX at 10:00 on 01-02\n";
  }
  return {
      {.name = "clean", .exit_status = 0},
      // DOOR.SYS as the host writes it for a call, given with --drop, on a board before its
      // first catch.
      {.name = "clean-first-call",
       .arguments = {"--drop", "CALLER.SYS", "door.cfg"},
       .from_testdata = {{"CALLER.SYS", "check/clean/DOOR.SYS"}},
       .removed = {"DOOR.SYS", "caught.log", "LOCKOUT.LST"},
       .exit_status = 0},
      {.name = "caught", .exit_status = 0},

      // The configuration.
      {.name = "config-lf"},
      {.name = "config-mixed"},
      {.name = "config-six-entries"},
      {.name = "config-eight-entries"},
      // The same comma with lockout off: wherever the entries moved, the door does the same.
      {.name = "config-eight-entries-lockout-off", .exit_status = 0},
      // The comma and a line too few: seven entries, the lockout flag sixth.
      {.name = "config-lockout-flag-moved"},
      // Seven entries on one line with commas, ended by LF alone: the door reads them all.
      {.name = "config-commas-lf", .exit_status = 0},
      // The same quoted: the LF after the last closing quote is no eighth entry.
      {.name = "config-quoted-commas-lf", .exit_status = 0},
      // Seven entries on one line with commas, and no line end after the last.
      {.name = "config-commas-no-line-end"},
      {.name = "config-missing", .arguments = {"NODE9.CFG"}},
      {.name = "config-byte-order-mark"},
      {.name = "config-utf16"},
      {.name = "lockout-flag-yes"},
      {.name = "lockout-flag-lowercase-n", .exit_status = 0},
      {.name = "lockout-flag-lowercase-y", .exit_status = 0},

      // Where the files are, and whether the door may write them.
      {.name = "register-missing", .removed = {"numbers.dat"}},
      {.name = "register-read-only", .read_only = {"numbers.dat"}},
      {.name = "notice-read-only",
       .written = {{"CAUGHT.TXT", "@CLS@\r\n"}},
       .read_only = {"CAUGHT.TXT"}},
      {.name = "folder-not-writable", .removed = {"caught.log"}, .folder_read_only = true},
      {.name = "notice-bad-name"},
      {.name = "notice-no-folder"},
      {.name = "notice-path-too-long"},
      {.name = "notice-cut-to-8-3"},
      {.name = "lockout-no-folder"},
      {.name = "register-two-spellings"},
      // The register the door reads ends with a byte 26: the other's lines go before it.
      {.name = "register-two-spellings-end-mark"},
      // The other's records are in another form than the host's: rewritten after the join.
      {.name = "register-two-spellings-other-form"},
      // The register as an old board named it: the commands name it so.
      {.name = "register-upper-case", .removed = {"numbers.dat"}},
      // Two nodes in folders that share one 8.3 form, each reached by its full name.
      {.name = "folder-8-3-two-nodes", .arguments = {"node1.cfg", "node2.cfg"}, .exit_status = 0},
      {.name = "folder-8-3-clash", .exit_status = 0},
      {.name = "folder-8-3-typo"},
      {.name = "shared-drop-file", .arguments = {"door.cfg", "node2.cfg"}},
      {.name = "shared-notice-file", .arguments = {"door.cfg", "node2.cfg"}},
      // One DOOR.SYS given for both nodes is no drop file they share.
      {.name = "shared-drop-file-given",
       .arguments = {"--drop", "CALLER.SYS", "door.cfg", "node2.cfg"},
       .from_testdata = {{"CALLER.SYS", "check/clean/DOOR.SYS"}},
       .written = {{"node2.cfg", "DOOR2.SYS\r\nCAUGHT2.TXT\r\nLOCKOUT.LST\r\n\r\nY\r\n\r\n\r\n"}},
       .exit_status = 0},

      // The drop file the host wrote for the last call.
      {.name = "drop-file-lf", .from_testdata = {{"DOOR.SYS", "hosts/synchronet/DOOR.SYS"}}},
      {.name = "drop-file-51-lines"},
      {.name = "drop-file-53-lines", .exit_status = 0},
      {.name = "drop-file-utf16"},
      {.name = "drop-file-typo"},
      // Between calls, as hosts that write DOOR.SYS for each call leave a board.
      {.name = "drop-file-between-calls", .removed = {"DOOR.SYS"}, .exit_status = 0},
      // Boards whose recipe starts the door through twincatch-logon, which copies the host's
      // DOOR.SYS to entry 1 for each call and removes the copy after the door's run.
      {.name = "drop-file-logon-between-calls",
       .arguments = {"node1.cfg"},
       .from_testdata = {{"logon", "../examples/hosts/wwiv/logon"}},
       .written = {{"node1.cfg", kLogonNode1}},
       .removed = {"DOOR.SYS"},
       .exit_status = 0},
      {.name = "drop-file-logon-between-calls-synchronet",
       .arguments = {"node2.cfg"},
       .from_testdata = {{"install-xtrn.ini", "../examples/hosts/synchronet/install-xtrn.ini"}},
       .written = {{"node2.cfg", kLogonNode2}},
       .removed = {"DOOR.SYS"},
       .exit_status = 0},
      // Entry 1 names the host's DOOR.SYS, but twincatch-logon writes the door's copy elsewhere.
      {.name = "drop-file-logon-elsewhere",
       .arguments = {"node1.cfg"},
       .from_testdata = {{"logon", "../examples/hosts/wwiv/logon"}},
       .written = {{"node1.cfg", "DOOR.SYS\r\nCAUGHT.TXT\r\nLOCKOUT.LST\r\n\r\nY\r\n\r\n\r\n"}},
       .removed = {"DOOR.SYS"}},
      // The host's LF DOOR.SYS of a call, given with --drop as the man page says, on such boards.
      {.name = "drop-file-logon-given",
       .arguments = {"--drop", "kept.sys", "node1.cfg"},
       .from_testdata = {{"logon", "../examples/hosts/wwiv/logon"},
                         {"kept.sys", "hosts/wwiv-5.9-running/door.sys"}},
       .written = {{"node1.cfg", kLogonNode1}},
       .removed = {"DOOR.SYS"},
       .exit_status = 0},
      {.name = "drop-file-logon-given-synchronet",
       .arguments = {"--drop", "kept.sys", "node2.cfg"},
       .from_testdata = {{"install-xtrn.ini", "../examples/hosts/synchronet/install-xtrn.ini"},
                         {"kept.sys", "hosts/synchronet-3.22-running/DOOR.SYS"}},
       .written = {{"node2.cfg", kLogonNode2}},
       .removed = {"DOOR.SYS"},
       .exit_status = 0},
      {.name = "drop-file-placeholder-phone",
       .from_testdata = {{"DOOR.SYS", "hosts/enigma/DOOR.SYS"}}},
      {.name = "drop-phone-parentheses"},
      {.name = "drop-phone-ten-digits"},
      {.name = "drop-phone-blanks"},
      {.name = "drop-phone-none"},
      {.name = "drop-phone-empty"},

      // Register lines.
      {.name = "register-lf"},
      {.name = "register-mended", .exit_status = 0},
      {.name = "register-mended-unix2dos"},
      {.name = "register-short"},
      {.name = "register-duplicate", .exit_status = 0},
      // Three lines in a row with one key, and one more of another: a finding for each run.
      {.name = "register-duplicate-run", .exit_status = 0},
      // Lines ended by CR alone: the door reads them, sed does not, so that comes first.
      {.name = "register-cr"},
      // LF line ends and a last byte 26: the mend of the line ends takes the byte 26 out too.
      {.name = "register-lf-end-mark"},
      // A record after an LF alone, judged as the line it becomes once the line ends are mended.
      {.name = "register-lf-judged"},
      // The records an LF hides are caught by other lines: nothing is lost, so only hints.
      {.name = "register-lf-caught-later", .exit_status = 0},
      // The returning caller's own record, hidden now behind an LF, catches them once the line
      // ends are mended.
      {.name = "register-lf-returning-caller"},
      {.name = "register-race", .exit_status = 0},
      {.name = "register-placeholder"},
      {.name = "register-same-digits", .exit_status = 0},
      {.name = "register-dead-records"},
      {.name = "register-end-mark"},
      // Saved by an editor: a byte-order mark before the first record, or UTF-16.
      {.name = "register-byte-order-mark"},
      // The mark's record is caught by a later line with its phone.
      {.name = "register-byte-order-mark-duplicate", .exit_status = 0},
      // Both on its first line: the mark, and a phone written without dashes after it.
      {.name = "register-byte-order-mark-other-form"},
      {.name = "register-utf16"},
      // The mark on a line of its own, before the records: that line catches nobody.
      {.name = "register-mark-alone", .exit_status = 0},
      // Migrated from another board in other phone forms than the host writes.
      {.name = "register-other-form"},
      // Slash-form records on lines 1 and 2 and their dash-form twins on lines 3 and 4.
      {.name = "register-twins-in-two-forms", .exit_status = 0},
      // The door's own failure while reading is a finding, and the check goes on.
      {.name = "register-line-too-long",
       .written = {{"numbers.dat", "972-555-0101 ANN LEE\r\n\r\n" + long_line}}},
      {.name = "register-lf-too-long", .written = {{"numbers.dat", lf_records}}},

      // The catch log and the lockout list.
      {.name = "caught-own-record"},
      // Lockout on, and the caller on their second call is caught by their own record.
      {.name = "caught-returning-caller"},
      // The same caller, whose record was migrated into another form: it catches them once
      // rewritten as the host writes phones.
      {.name = "caught-returning-caller-other-form"},
      // The same caller, whose record an editor saved with a byte-order mark before it.
      {.name = "caught-returning-caller-byte-order-mark"},
      // The same caller, whose host writes a blank after the phone, as it did in their record:
      // the record catches them once the host writes nnn-nnn-nnnn.
      {.name = "caught-returning-caller-long-phone"},
      // The same caller, where the door stops on writing the catch's notice.
      {.name = "caught-returning-caller-stops",
       .from_testdata = {{"numbers.dat", "check/caught-returning-caller/numbers.dat"},
                         {"DOOR.SYS", "check/caught-returning-caller/DOOR.SYS"},
                         {"door.cfg", "check/notice-no-folder/door.cfg"}}},
      {.name = "lockout-patterns"},
      // The same list after twincatch-lockout-copy held all but its last entry back for review.
      {.name = "lockout-held-for-review"},
      {.name = "shared-lockout-pattern", .arguments = {"door.cfg", "node2.cfg"}},
  };
}

// The output a case expects, from testdata/check/expected.
std::string expected_output(const CheckCase& c) {
  return testdata("check/expected/" + c.name + ".txt");
}

// A check run as root says so in its summary line, and that a file it advises to create is to
// be created as the door's user; the expected outputs are written for a user.
std::string as_run_here(std::string output) {
  if (::geteuid() != 0 || output.empty()) return output;
  // A file root creates would be root's: the advice says to create it as the door's user.
  output = replaced(output, "before the first call (touch numbers.dat)",
                    "before the first call (touch numbers.dat, as the user the door runs as)");
  const std::size_t last = output.rfind('\n', output.size() - 2);
  const std::size_t start = last == std::string::npos ? 0 : last + 1;
  if (output.compare(start, 17, "twincatch-check: ") != 0) return output;
  output.insert(output.size() - 1, kAsRoot);
  return output;
}

// Lays the case's board out in `node` and runs twincatch-check on it.
RunResult check_on_board(const CheckCase& c, Node& node) {
  lay_over(node, "clean");
  lay_over(node, c.name);
  for (const auto& [name, source] : c.from_testdata) node.write_file(name, testdata(source));
  for (const auto& [name, bytes] : c.written) node.write_file(name, bytes);
  for (const std::string& name : c.removed) fs::remove(node.path(name));
  for (const std::string& name : c.read_only) ::chmod(node.path(name).c_str(), 0444);
  RunOptions options;
  options.binary = TWINCATCH_CHECK_BINARY;
  std::vector<std::string> arguments = c.arguments;
  if (c.folder_read_only) {
    for (const auto& [name, bytes] : node.files()) ::chmod(node.path(name).c_str(), 0666);
    ::chmod(node.root().c_str(), 0555);
    if (::geteuid() == 0) {
      // Root may write any folder: the check runs as nobody, who can reach the node and owns
      // its folder, as the BBS user owns the door's.
      ::chmod(fs::path(node.root()).parent_path().c_str(), 0755);
      if (::chown(node.root().c_str(), 65534, 65534) != 0) ADD_FAILURE() << node.root();
      options.binary = kSetpriv;
      arguments.insert(arguments.begin(),
                       {"--reuid=" + std::string(kNobody), "--regid=" + std::string(kNobody),
                        "--clear-groups", TWINCATCH_CHECK_BINARY});
    }
  }
  RunResult result = node.run(arguments, options);
  ::chmod(node.root().c_str(), 0755);
  return result;
}

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class CheckBoard : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckBoard, GivesItsFindingsAndTheDoorsVerdict) {
  const CheckCase& c = GetParam();
  const bool as_nobody = c.folder_read_only && ::geteuid() == 0;
  if (as_nobody) {
    const std::string cannot = not_runnable_as_other_user(TWINCATCH_CHECK_BINARY);
    if (!cannot.empty()) GTEST_SKIP() << cannot;
  }
  Node node;
  const RunResult result = check_on_board(c, node);
  EXPECT_TRUE(result.exited) << "signal " << result.signal;
  EXPECT_EQ(result.exit_status, c.exit_status) << result.standard_error;
  const std::string expected = with_node(expected_output(c), node.root());
  EXPECT_EQ(result.standard_output, as_nobody ? expected : as_run_here(expected));
  EXPECT_EQ(result.standard_error, "");
}

TEST_P(CheckBoard, WritesNothing) {
  const CheckCase& c = GetParam();
  Node node;
  lay_over(node, "clean");
  lay_over(node, c.name);
  for (const auto& [name, source] : c.from_testdata) node.write_file(name, testdata(source));
  for (const auto& [name, bytes] : c.written) node.write_file(name, bytes);
  for (const std::string& name : c.removed) fs::remove(node.path(name));
  const std::map<std::string, std::string> before = node.files();
  RunOptions options;
  options.binary = TWINCATCH_CHECK_BINARY;
  node.run(c.arguments, options);
  // The checker, and the door it runs, read only: every file as it was, and none added.
  expect_files(node, before);
}

INSTANTIATE_TEST_SUITE_P(Boards, CheckBoard, testing::ValuesIn(check_cases()), RowName());

// --- every advice applied ------------------------------------------------------------

const CheckCase& board_named(const std::string& name) {
  static const std::vector<CheckCase> cases = check_cases();
  for (const CheckCase& c : cases) {
    if (c.name == name) return c;
  }
  ADD_FAILURE() << "no board " << name;
  return cases.front();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// The findings of an output: every line but the verdicts and the summary.
std::vector<std::string> findings_of(const std::string& output) {
  std::vector<std::string> findings;
  for (const std::string& line : lines_of(output)) {
    if (line.find(": the door now: ") != std::string::npos) continue;
    if (line.rfind("twincatch-check: ", 0) == 0) continue;
    findings.push_back(line);
  }
  return findings;
}

// The command an advice gives: the last parenthesis of the finding's action, without the
// note on who runs it.
std::string command_in(const std::string& finding) {
  const std::size_t action = finding.find(" -- ");
  const std::size_t close = finding.rfind(')');
  // The last parenthesis of the action that does not open inside the command itself, whose
  // patterns may hold " (".
  std::size_t open = std::string::npos;
  for (const char* verb : {"sed ", "touch ", "chmod ", "chown ", "cat ", "iconv ", "mount "}) {
    const std::size_t at = finding.find(std::string(" (") + verb, action);
    if (at != std::string::npos && (open == std::string::npos || at < open)) open = at;
  }
  if (open == std::string::npos) open = finding.rfind(" (");
  if (action == std::string::npos || open == std::string::npos || open < action ||
      close == std::string::npos || close < open) {
    return "";
  }
  std::string command = finding.substr(open + 2, close - open - 2);
  for (const std::string who : {", as root", ", as the user the door runs as"}) {
    if (command.ends_with(who)) command.resize(command.size() - who.size());
  }
  return command;
}

// A DOOR.SYS of the clean board's caller with another home phone.
std::string drop_file_with_phone(const std::string& phone) {
  std::string bytes = testdata("check/clean/DOOR.SYS");
  std::size_t start = 0;
  for (int line = 1; line < 12; ++line) start = bytes.find("\r\n", start) + 2;
  const std::size_t end = bytes.find("\r\n", start);
  return bytes.replace(start, end - start, phone);
}

struct AdviceCase {
  std::string board;    // a board of check_cases()
  std::string finding;  // what the finding with the advice says
  // After the advice: a caller's home phone, and what the door then does for them.
  std::vector<std::pair<std::string, std::string>> callers;
  // For an advice that is an edit, not a command: the words of the action, and the edit as a
  // sysop would make it, as a command.
  std::string action = {};
  std::string edit = {};
  std::string label = {};  // tells apart two advices of one board
  // What the door then does for the caller of the board's own drop file.
  std::string verdict = {};
  // The door runs once on the mended board before the callers are looked at, as the host's
  // next call would run it.
  bool door_runs = false;
};

std::string row_name(const AdviceCase& c) {
  return c.label.empty() ? c.board : c.board + "-" + c.label;
}

void PrintTo(const AdviceCase& c, std::ostream* os) { *os << row_name(c); }

// A finding with its line number taken off: one that only moved because a line above it was
// removed is the same finding.
std::string without_line_number(const std::string& finding) {
  const std::size_t colon = finding.find(':');
  if (colon == std::string::npos) return finding;
  std::size_t end = colon + 1;
  while (end < finding.size() && finding[end] >= '0' && finding[end] <= '9') ++end;
  if (end == colon + 1 || finding.compare(end, 2, ": ") != 0) return finding;
  return finding.substr(0, colon) + finding.substr(end);
}

// The phone a host set to write nnn-nnn-nnnn gives the fixture's caller, written as line 12 of
// the DOOR.SYS it then writes.
constexpr const char* kHostWritesDashedPhone = "sed -i '12s/.*/512-555-0101\r/' DOOR.SYS";
const std::pair<std::string, std::string> kCaughtOnTheNextCall = {"512-555-0101",
                                                                  "is caught by numbers.dat:3"};
const std::string kNewUserVerdict =
    "door.cfg: the door now: \"JANE ROE\" with home phone \"214-555-0134\" is a new user";

AdviceCase host_writes_dashed_phone(const std::string& board) {
  return {.board = board,
          .finding = "not 12: the door compares the first 12 characters",
          .callers = {kCaughtOnTheNextCall},
          .action = "have the host write home phones as nnn-nnn-nnnn",
          .edit = kHostWritesDashedPhone,
          .verdict = "home phone \"512-555-0101\" is a new user",
          .door_runs = true};
}

std::vector<AdviceCase> advice_cases() {
  return {
      {"register-missing", "the register does not exist", {{"214-555-0134", "is a new user"}}},
      {"register-read-only", "the register is read-only", {{"214-555-0134", "is a new user"}}},
      {"notice-read-only",
       "the notice file (entry 2) is read-only",
       {{"972-555-0101", "is caught by numbers.dat:1"}}},
      {"register-lf",
       "are joined by line ends of LF alone",
       {{"817-555-0199", "is caught by numbers.dat:2"},
        {"214-555-0111", "is caught by numbers.dat:3"},
        {"214-555-0134", "is a new user"}}},
      {"register-end-mark",
       "a byte 26 (Ctrl-Z) here ends the register",
       {{"817-555-0199", "is caught by numbers.dat:2"},
        {"214-555-0134", "is caught by numbers.dat:3"}}},
      // The register unix2dos made of the door's mend of an LF line: the two empty lines go,
      // and a caller without a phone is no longer caught.
      {"register-mended-unix2dos",
       "the line is empty",
       {{"972-555-0101", "is caught by numbers.dat:1"},
        {"817-555-0199", "is caught by numbers.dat:2"},
        {"", "is a new user"}}},
      {"register-duplicate",
       "the same first 12 characters",
       {{"972-555-0101", "is caught by numbers.dat:1"}}},
      {"register-duplicate-run",
       "lines 3 to 5, 3 lines, have the same first 12 characters",
       {{"972-555-0101", "is caught by numbers.dat:1"},
        {"817-555-0199", "is caught by numbers.dat:2"},
        {"469-555-0142", "is caught by numbers.dat:3"}}},
      {"register-cr",
       "its lines end with CR alone",
       {{"817-555-0199", "is caught by numbers.dat:2"}, {"214-555-0134", "is a new user"}}},
      {"register-lf-end-mark",
       "are joined by line ends of LF alone",
       {{"817-555-0199", "is caught by numbers.dat:2"}, {"214-555-0134", "is a new user"}}},
      {"register-lf-judged",
       "are joined by line ends of LF alone",
       {{"972-555-0101", "is caught by numbers.dat:1"}, {"214-555-0134", "is a new user"}}},
      {"register-byte-order-mark-duplicate",
       "saved as UTF-8 with a byte-order mark",
       {{"972-555-0101", "is caught by numbers.dat:1"}}},
      {"register-race", "in the same minute", {{"817-555-0199", "is caught by numbers.dat:2"}}},
      {"register-two-spellings",
       "which differ only in letter case",
       {{"972-555-0101", "is caught by numbers.dat:1"}, {"214-555-0134", "is a new user"}}},
      {"register-two-spellings-end-mark",
       "which differ only in letter case",
       {{"469-555-0142", "is caught by numbers.dat:3"}, {"214-555-0134", "is a new user"}}},
      {"config-lf",
       "the configuration: its lines end with LF alone",
       {{"214-555-0134", "is a new user"}}},
      {"config-mixed", "the configuration: it mixes line ends", {}},
      // Edits: the entry written as the action says.
      {.board = "lockout-flag-yes",
       .finding = "leaves lockout mode off",
       .callers = {{"972-555-0101",
                    "is caught by numbers.dat:1: the door adds a catch record to caught.log and "
                    "rewrites the notice CAUGHT.TXT, and adds both names to the lockout list "
                    "LOCKOUT.LST"}},
       .action = "write Y to turn lockout mode on",
       .edit = "sed -i 's/^YES\r$/Y\r/' door.cfg"},
      {.board = "notice-cut-to-8-3",
       .finding = "its name cut to 8.3",
       .callers = {{"972-555-0101",
                    "is caught by numbers.dat:1: the door adds a catch record to caught.log and "
                    "rewrites the notice NOTICE9.TXT,"}},
       .action = "use a name of at most 8 characters and a 3-character extension",
       .edit = "sed -i 's/^NOTICE9.TEXT\r$/NOTICE9.TXT\r/' door.cfg"},
      {.board = "config-six-entries",
       .finding = "holds 6 entries",
       .callers = {{"214-555-0134", "is a new user"}},
       .action = "write seven entries, one per line",
       .edit = "printf '\r\n' >> door.cfg"},
      {.board = "config-eight-entries",
       .finding = "holds 8 entries",
       .callers = {{"972-555-0101", "is caught by numbers.dat:1"}},
       .action = "write seven entries, one per line, with no comma in a path",
       .edit = "sed -i 's/^LOCK,OUT.LST\r$/LOCKOUT.LST\r/' door.cfg",
       .verdict = kNewUserVerdict},
      {.board = "config-lockout-flag-moved",
       .finding = "the lockout flag moved from entry 5",
       .callers = {{"972-555-0101",
                    "is caught by numbers.dat:1: the door adds a catch record to caught.log and "
                    "rewrites the notice CAUGHT.TXT, and adds both names to the lockout list "
                    "LOCKOUT.LST"}},
       .action = "write seven entries, one per line, the lockout flag fifth, with no comma in a "
                 "path",
       .edit = "sed -i 's/^LOCK,OUT.LST\r$/LOCKOUT.LST\r/' door.cfg && printf '\r\n' >> door.cfg",
       .verdict = kNewUserVerdict},
      {.board = "config-missing",
       .finding = "NODE9.CFG: the configuration cannot be read",
       .callers = {},
       .action = "correct the name, or write the configuration there: seven entries, one per "
                 "line",
       .edit = "printf 'DOOR.SYS\\r\\nCAUGHT.TXT\\r\\nLOCKOUT.LST\\r\\n\\r\\nY\\r\\n\\r\\n\\r\\n' "
               "> NODE9.CFG",
       .verdict = "NODE9.CFG: the door now: \"JANE ROE\" with home phone \"214-555-0134\" is a "
                  "new user"},
      {.board = "notice-bad-name",
       .finding = "is not a usable name",
       .callers = {{"972-555-0101", "is caught by numbers.dat:1"}},
       .action = "use a DOS name",
       .edit = "sed -i 's/^CAUGHT+.TXT\r$/CAUGHT.TXT\r/' door.cfg"},
      {.board = "notice-no-folder",
       .finding = "lies in a folder that does not exist",
       .callers = {{"972-555-0101", "is caught by numbers.dat:1"}},
       .action = "create the folder, or correct the path",
       .edit = "mkdir NOTICES"},
      {.board = "lockout-no-folder",
       .finding = "lies in a folder that does not exist",
       .callers = {{"972-555-0101", "is caught by numbers.dat:1"}},
       .action = "create the folder, or correct the path",
       .edit = "mkdir LISTS"},
      {.board = "notice-path-too-long",
       .finding = "is too long a path",
       .callers = {{"972-555-0101", "is caught by numbers.dat:1"}},
       .action = "keep the door's files in a folder with a shorter path",
       .edit = "sed -i 's|^/FOLDER00/.*/CAUGHT.TXT\r$|CAUGHT.TXT\r|' door.cfg"},
      {.board = "drop-file-typo",
       .finding = "opening the drop file \"DOR.SYS\"",
       .callers = {},
       .action = "correct entry 1 if it is wrong",
       .edit = "sed -i 's/^DOR.SYS\r$/DOOR.SYS\r/' door.cfg",
       .verdict = kNewUserVerdict},
      {.board = "folder-8-3-typo",
       .finding = "is shared by \"twincatch-node1\" and \"twincatch-node2\"",
       .callers = {},
       .action = "rename them so that each differs from the others within its first 8 "
                 "characters and 3 of its extension, whatever the case, and write the new name "
                 "of the one meant here",
       .edit = "mv twincatch-node1 node1 && mv twincatch-node2 node2 && "
               "sed -i 's/^twincatch-nodeX/node2/' door.cfg",
       .verdict = kNewUserVerdict},
      {.board = "folder-8-3-clash",
       .finding = "which share one 8.3 form",
       .callers = {},
       .action = "rename them so that each differs from the others within its first 8 "
                 "characters and 3 of its extension, whatever the case, and write the new "
                 "names wherever a configuration or the host names them",
       .edit = "mv twincatch-node1 node1 && mv twincatch-node2 node2 && "
               "sed -i 's/^twincatch-node2/node2/' door.cfg",
       .verdict = kNewUserVerdict},
      {.board = "shared-drop-file",
       .finding = "is also the drop file of door.cfg",
       .callers = {},
       .action = "give each node its own drop-file path",
       // The host then writes node 2's DOOR.SYS there.
       .edit = "sed -i 's/^door.sys\r$/DOOR2.SYS\r/' node2.cfg && cp DOOR.SYS DOOR2.SYS",
       .verdict = kNewUserVerdict},
      {.board = "shared-notice-file",
       .finding = "is also the notice file of door.cfg",
       .callers = {{"972-555-0101",
                    "is caught by numbers.dat:1: the door adds a catch record to caught.log and "
                    "rewrites the notice CAUGHT.TXT,"}},
       .action = "give each node its own notice-file path",
       .edit = "sed -i 's/^caught.txt\r$/CAUGHT2.TXT\r/' node2.cfg"},

      // Register lines.
      {.board = "register-short",
       .finding = "shorter than the 12-character key",
       .callers = {{"214-555-0101", "is caught by numbers.dat:3"}, {"555-0101", "is a new user"}},
       .action = "write the phone as the host records it, nnn-nnn-nnnn",
       .edit = "sed -i '3s/^555-0101\r$/214-555-0101\r/' numbers.dat",
       .label = "written"},
      // Its command: the empty line after it moves up to line 3, and is no new finding.
      {.board = "register-short",
       .finding = "shorter than the 12-character key",
       .callers = {{"555-0101", "is a new user"}, {"817-555-0199", "is caught by numbers.dat:2"}},
       .label = "removed"},
      // Its mend takes the empty line 2 out too.
      {.board = "register-line-too-long",
       .finding = "reading the register here",
       .callers = {{"972-555-0101", "is caught by numbers.dat:1"}, {"", "is a new user"}},
       .verdict = kNewUserVerdict},
      // Lines ended by LF alone are ended, and no record is lost.
      {.board = "register-lf-too-long",
       .finding = "reading the register here",
       .callers = {{"214-555-1699", "is caught by numbers.dat:701"},
                   {"972-555-0101", "is caught by numbers.dat:1"}},
       .verdict = kNewUserVerdict},
      {.board = "register-placeholder",
       .finding = "looks like a placeholder",
       .callers = {{"000-000-0000", "is a new user"},
                   {"817-555-0199", "is caught by numbers.dat:2"}}},
      {.board = "register-same-digits",
       .finding = "has the digits of line 1 written another way",
       .callers = {{"972-555-0101", "is caught by numbers.dat:1"}}},

      // Advice for the host. Its effect is applied: the DOOR.SYS the host writes once set as
      // advised.
      {.board = "drop-file-51-lines",
       .finding = "the door reads 51 lines from the drop file",
       .callers = {},
       .action = "have the host write the standard 52-line DOOR.SYS for this door",
       .edit = "printf '0\r\n' >> DOOR.SYS",
       .verdict = kNewUserVerdict},
      {.board = "drop-file-53-lines",
       .finding = "the drop file holds 53 lines",
       .callers = {},
       .action = "check that the host writes the standard 52-line DOOR.SYS for this door",
       .edit = "sed -i 53d DOOR.SYS",
       .verdict = kNewUserVerdict},
      {.board = "drop-file-lf",
       .finding = "its lines end with LF alone",
       .callers = {},
       .action = "have the host write DOOR.SYS with CR LF line ends",
       .edit = "sed -i 's/$/\r/' DOOR.SYS",
       .verdict = "home phone \"214-555-0187\" is a new user"},
      {.board = "drop-file-placeholder-phone",
       .finding = "looks like a placeholder",
       .callers = {kCaughtOnTheNextCall},
       .action = "have the host record each caller's own phone",
       .edit = kHostWritesDashedPhone,
       .verdict = "home phone \"512-555-0101\" is a new user",
       .door_runs = true},
      host_writes_dashed_phone("drop-phone-parentheses"),
      host_writes_dashed_phone("drop-phone-ten-digits"),
      host_writes_dashed_phone("drop-phone-blanks"),
      host_writes_dashed_phone("drop-phone-none"),
      host_writes_dashed_phone("drop-phone-empty"),
      // The records of a phone written without dashes: the twin goes and the other is written
      // as the host writes phones, so the phone catches again.
      {.board = "register-dead-records",
       .finding = "1 record begins with a phone written nnnnnnnnnn",
       .callers = {{"512-555-0101", "is caught by numbers.dat:2"}},
       .action = "with no node running the door, write their phones as nnn-nnn-nnnn",
       .edit = "sed -i '3{/^5125550101 J/d}' numbers.dat && sed -i -E "
               "'/^([0-9]{10})([^0-9]|$)/{s#^([0-9]{10})#\\1#;s#^([0-9]{3})([0-9]{3})([0-9]{4})#"
               "\\1-\\2-\\3#}' numbers.dat"},
      {"config-commas-no-line-end",
       "last entry has no line end after it",
       {{"972-555-0101", "is caught by numbers.dat:1"}}},
      {"register-upper-case",
       "are joined by line ends of LF alone",
       {{"817-555-0199", "is caught by numbers.dat:2"}}},
      {"register-byte-order-mark",
       "saved as UTF-8 with a byte-order mark",
       {{"972-555-0101", "is caught by numbers.dat:1"}}},
      {"register-utf16", "saved as UTF-16", {{"817-555-0199", "is caught by numbers.dat:2"}}},
      {.board = "register-other-form",
       .finding = "written nnn/nnn-nnnn",
       .callers = {{"972-555-0101", "is caught by numbers.dat:1"},
                   {"817-555-0199", "is caught by numbers.dat:2"}},
       .label = "slashes"},
      {.board = "register-other-form",
       .finding = "written (nnn) nnn-nnnn",
       .callers = {{"469-555-0142", "is caught by numbers.dat:3"},
                   {"469-555-0155", "is caught by numbers.dat:4"}},  // no blank after it
       .label = "parentheses"},
      // The host's new-user event runs the door on a first call only.
      {.board = "caught-returning-caller",
       .finding = "is on their call 2",
       .callers = {{"972-555-0101", "is caught by numbers.dat:2"}},
       .action = "run the door once per new account, from the host's new-user event",
       .edit = "sed -i '16s/.*/1\r/' DOOR.SYS"},
      {.board = "drop-file-utf16",
       .finding = "the drop file is saved as UTF-16",
       .callers = {},
       .action = "have the host write DOOR.SYS as plain text",
       .edit = "iconv -f UTF-16 -t CP437 DOOR.SYS > DOOR.NEW && mv DOOR.NEW DOOR.SYS",
       .verdict = kNewUserVerdict},
      {.board = "drop-file-logon-elsewhere",
       .finding = "is not the copy twincatch-logon makes for this node",
       .callers = {},
       .action = "write door1.sys in entry 1",
       .edit = "sed -i '1s/.*/door1.sys\r/' node1.cfg",
       .verdict = "node1.cfg: the door now: not judged: there is no drop file door1.sys now"},
      {"config-byte-order-mark",
       "saved as UTF-8 with a byte-order mark",
       {{"214-555-0134", "is a new user"}}},
      {"config-utf16", "saved as UTF-16", {{"214-555-0134", "is a new user"}}},
  };
}

class AppliedAdvice : public testing::TestWithParam<AdviceCase> {};

// The advice, run as it is written in the node: the finding is gone, no other appears, and the
// door then does what the sysop wanted for each caller.
TEST_P(AppliedAdvice, MendsTheBoard) {
  const AdviceCase& advice = GetParam();
  const CheckCase& board = board_named(advice.board);
  Node node;
  const RunResult before = check_on_board(board, node);
  const std::vector<std::string> found = findings_of(before.standard_output);
  std::string finding;
  // The finding may be the door's own verdict, as when it cannot open a file.
  for (const std::string& line : lines_of(before.standard_output)) {
    if (line.find(advice.finding) != std::string::npos) finding = line;
  }
  ASSERT_NE(finding, "") << before.standard_output;
  if (!advice.action.empty()) {
    EXPECT_NE(finding.find(" -- " + advice.action), std::string::npos) << finding;
  }
  const std::string command = advice.edit.empty() ? command_in(finding) : advice.edit;
  ASSERT_NE(command, "") << finding;

  RunOptions shell;
  shell.binary = "/bin/sh";
  const RunResult applied = node.run({"-c", command}, shell);
  ASSERT_EQ(applied.exit_status, 0) << command << "\n" << applied.standard_error;

  RunOptions check;
  check.binary = TWINCATCH_CHECK_BINARY;
  const RunResult after = node.run(board.arguments, check);
  for (const std::string& line : lines_of(after.standard_output)) {
    EXPECT_EQ(line.find(advice.finding), std::string::npos) << "still there: " << line;
  }
  for (const std::string& line : findings_of(after.standard_output)) {
    const bool old = std::any_of(found.begin(), found.end(), [&](const std::string& earlier) {
      return without_line_number(earlier) == without_line_number(line);
    });
    EXPECT_TRUE(old) << "new: " << line;
  }
  if (!advice.verdict.empty()) {
    EXPECT_NE(after.standard_output.find(advice.verdict), std::string::npos)
        << after.standard_output;
    EXPECT_EQ(after.standard_output.find(": the door now: the door stops"), std::string::npos)
        << after.standard_output;
  }
  if (advice.door_runs) {
    const RunResult door = node.run(board.arguments, RunOptions{});
    EXPECT_EQ(door.exit_status, 0) << door.standard_error;
  }
  for (const auto& [phone, verdict] : advice.callers) {
    node.write_file("CALLER.SYS", drop_file_with_phone(phone));
    const RunResult run = node.run({"--drop", "CALLER.SYS", "door.cfg"}, check);
    EXPECT_NE(run.standard_output.find("home phone \"" + phone + "\" " + verdict),
              std::string::npos)
        << run.standard_output;
  }
}

INSTANTIATE_TEST_SUITE_P(Advice, AppliedAdvice, testing::ValuesIn(advice_cases()),
                         [](const testing::TestParamInfo<AdviceCase>& info) {
                           return test_name_of(row_name(info.param));
                         });

// A host that lets callers type their phone freely: the check says to run the door with
// --phone-form, and done so (the check too, as the advice says), the second account that typed
// ANN LEE's 972-555-0101 as (972)5550101 is caught, by the door itself as by the check.
TEST(AppliedAdviceOfPhoneForm, TheSecondAccountTypedAnotherWayIsCaught) {
  Node node;
  lay_over(node, "clean");
  node.write_file("DOOR.SYS", drop_file_with_phone("(972)5550101"));
  RunOptions check;
  check.binary = TWINCATCH_CHECK_BINARY;
  const RunResult before = node.run({"door.cfg"}, check);
  std::string hint;
  for (const std::string& finding : findings_of(before.standard_output)) {
    if (finding.find("DOOR.SYS:12: hint: the home phone \"(972)5550101\" is written as the "
                     "caller typed it") != std::string::npos) {
      hint = finding;
    }
  }
  ASSERT_NE(hint, "") << before.standard_output;
  EXPECT_NE(hint.find("run it with --phone-form=nnn-nnn-nnnn before the configuration "
                      "(twincatch --phone-form=nnn-nnn-nnnn CONFIG"),
            std::string::npos)
      << hint;
  EXPECT_NE(before.standard_output.find("home phone \"(972)5550101\" is a new user"),
            std::string::npos)
      << before.standard_output;

  // Run so, the register's records in the door's form are the host's form too: no finding.
  const RunResult after = node.run({"--phone-form=nnn-nnn-nnnn", "door.cfg"}, check);
  EXPECT_EQ(findings_of(after.standard_output), std::vector<std::string>{})
      << after.standard_output;
  EXPECT_NE(after.standard_output.find("home phone \"972-555-0101\" is caught by numbers.dat:1"),
            std::string::npos)
      << after.standard_output;
  EXPECT_EQ(after.exit_status, 0);

  const std::string log_before = node.read_file("caught.log");
  RunOptions at1405;
  at1405.faketime = "@2001-03-07 14:05:00";
  const RunResult door = node.run({"--phone-form=nnn-nnn-nnnn", "door.cfg"}, at1405);
  EXPECT_EQ(door.exit_status, 0);
  EXPECT_EQ(node.read_file("caught.log"),
            log_before + "JANE ROE a.k.a., JR using 972-555-0101 got caught on 03-07 at 14:05\r\n");
  // An unknown form is refused before anything is read.
  const RunResult unknown = node.run({"--phone-form=nnnnnnnnnn", "door.cfg"}, check);
  EXPECT_EQ(unknown.exit_status, 2);
  EXPECT_EQ(
      unknown.standard_error.rfind(
          "twincatch-check: unknown phone form nnnnnnnnnn; the one form is nnn-nnn-nnnn\n", 0),
      0u)
      << unknown.standard_error;
}

// Two lines to remove, their commands run in the order printed: the second names its line as it
// stands once the first is out, so one round takes both out and no good record; checked again,
// nothing is left to do.
TEST(AppliedAdviceInOrder, TwoLinesRemovedAsPrintedLoseNoRecord) {
  Node node;
  lay_over(node, "clean");
  node.write_file("numbers.dat",
                  "972-555-0101 ANN LEE of PLANO, TX at 09:03 on 01-01\r\n"
                  "817-555-0199 BOB ROE of FORT WORTH, TX at 14:05 on 03-07\r\n"
                  "972-555-0101 ANN LEE again\r\n"
                  "214-555-0111 SUE\r\n"
                  "555-0101\r\n"
                  "214-555-0122 TOM\r\n");
  RunOptions check;
  check.binary = TWINCATCH_CHECK_BINARY;
  RunOptions shell;
  shell.binary = "/bin/sh";
  std::size_t rounds = 0;
  for (; rounds < 3; ++rounds) {
    const std::vector<std::string> found =
        findings_of(node.run({"door.cfg"}, check).standard_output);
    if (found.empty()) break;
    for (const std::string& finding : found) {
      const std::string command = command_in(finding);
      ASSERT_NE(command, "") << finding;
      ASSERT_EQ(node.run({"-c", command}, shell).exit_status, 0) << command;
    }
  }
  EXPECT_EQ(rounds, 1u) << node.read_file("numbers.dat");
  EXPECT_EQ(node.read_file("numbers.dat"),
            "972-555-0101 ANN LEE of PLANO, TX at 09:03 on 01-01\r\n"
            "817-555-0199 BOB ROE of FORT WORTH, TX at 14:05 on 03-07\r\n"
            "214-555-0111 SUE\r\n"
            "214-555-0122 TOM\r\n");
  node.write_file("CALLER.SYS", drop_file_with_phone("214-555-0122"));
  EXPECT_NE(node.run({"--drop", "CALLER.SYS", "door.cfg"}, check)
                .standard_output.find("home phone \"214-555-0122\" is caught by numbers.dat:4"),
            std::string::npos);
}

// Two slash-form records and their dash-form twins: every command, run once in the order
// printed, takes out the slash-form lines and no other; checked again, nothing is left to do
// and both phones catch at their dash-form records.
TEST(AppliedAdviceInOrder, TwinsInTwoFormsOneRound) {
  const CheckCase& board = board_named("register-twins-in-two-forms");
  Node node;
  const RunResult before = check_on_board(board, node);
  RunOptions shell;
  shell.binary = "/bin/sh";
  std::size_t commands = 0;
  for (const std::string& finding : findings_of(before.standard_output)) {
    const std::string command = command_in(finding);
    ASSERT_NE(command, "") << finding;
    ASSERT_EQ(node.run({"-c", command}, shell).exit_status, 0) << command;
    ++commands;
  }
  EXPECT_EQ(commands, 2u) << before.standard_output;
  EXPECT_EQ(node.read_file("numbers.dat"),
            "214-555-0111 SUE\r\n214-555-0122 TOM\r\n"
            "972-555-0101 ANN LEE of PLANO, TX at 09:03 on 01-01\r\n");
  RunOptions check;
  check.binary = TWINCATCH_CHECK_BINARY;
  EXPECT_EQ(findings_of(node.run({"door.cfg"}, check).standard_output), std::vector<std::string>{});
  for (const auto& [phone, line] :
       {std::pair<std::string, std::string>{"214-555-0111", "1"}, {"214-555-0122", "2"}}) {
    node.write_file("CALLER.SYS", drop_file_with_phone(phone));
    EXPECT_NE(node.run({"--drop", "CALLER.SYS", "door.cfg"}, check)
                  .standard_output.find("is caught by numbers.dat:" + line),
              std::string::npos)
        << phone;
  }
}

// --- advice that starts the door through twincatch-logon, on POSIX ------------------------

// DOOR.SYS of the clean board's caller with another text on one line.
std::string drop_file_with_line(int number, const std::string& text) {
  std::string bytes = testdata("check/clean/DOOR.SYS");
  std::size_t start = 0;
  for (int line = 1; line < number; ++line) start = bytes.find("\r\n", start) + 2;
  const std::size_t end = bytes.find("\r\n", start);
  return bytes.replace(start, end - start, text);
}

// The host's logon command as a recipe writes it: twincatch-logon from the sources, the door
// built with these tests on PATH.
RunResult logon(Node& node, const std::vector<std::string>& arguments) {
  RunOptions shell;
  shell.binary = "/bin/sh";
  shell.environment = {"PATH=" + fs::path(TWINCATCH_BINARY).parent_path().string() +
                       ":/usr/bin:/bin"};
  std::vector<std::string> command = {TWINCATCH_SOURCE_DIR "/scripts/twincatch-logon"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return node.run(command, shell);
}

// A host that can run the door only at every logon, run through the first-call guard that the
// advice names: a returning caller is no longer caught by their own first call's record, a
// new caller is still recorded, and with the wrong records taken out the finding is gone.
TEST(AppliedAdviceAtEveryLogon, TheFirstCallGuardLetsReturningCallersIn) {
  Node node;
  lay_over(node, "clean");
  lay_over(node, "caught-own-record");
  RunOptions check;
  check.binary = TWINCATCH_CHECK_BINARY;
  const RunResult before = node.run({"door.cfg"}, check);
  const std::string finding = "caught by the new-user record of their own first call";
  ASSERT_NE(before.standard_output.find(finding), std::string::npos) << before.standard_output;
  ASSERT_NE(before.standard_output.find("a host without one: twincatch-logon --first-call-only"),
            std::string::npos)
      << before.standard_output;
  const std::vector<std::string> guarded = {"--first-call-only", "HOST.SYS", "DOOR.SYS",
                                            "door.cfg"};

  // The caller of numbers.dat:1 on their seventh call (DOOR.SYS line 16, times on).
  node.write_file("HOST.SYS", drop_file_with_phone("972-555-0101"));
  const std::map<std::string, std::string> files = node.files();
  const RunResult returning = logon(node, guarded);
  EXPECT_EQ(returning.exit_status, 0) << returning.standard_error;
  EXPECT_NE(returning.standard_error.find("line 16 (times on) is 7, not a first call"),
            std::string::npos)
      << returning.standard_error;
  expect_files(node, files);  // not caught: no catch record, notice or lockout name

  // A new caller's first call runs the door, which records them; their second call does not.
  node.write_file("HOST.SYS", drop_file_with_line(16, "1"));
  const RunResult first = logon(node, guarded);
  EXPECT_EQ(first.exit_status, 0) << first.standard_error;
  EXPECT_TRUE(node.read_file("numbers.dat").ends_with("\r\n"));
  EXPECT_EQ(lines_of(node.read_file("numbers.dat")).size(), 3u) << node.read_file("numbers.dat");
  EXPECT_EQ(node.read_file("numbers.dat").find("214-555-0134 JANE ROE of DALLAS, TX at "), 111u)
      << node.read_file("numbers.dat");
  node.write_file("HOST.SYS", drop_file_with_line(16, "2"));
  const std::string caught_log = node.read_file("caught.log");
  EXPECT_EQ(logon(node, guarded).exit_status, 0);
  EXPECT_EQ(node.read_file("caught.log"), caught_log);
  EXPECT_EQ(lines_of(node.read_file("numbers.dat")).size(), 3u);

  // "then take those records out of caught.log and their names off the lockout list and out of
  // the host's name filter": the records of ANN LEE and BOB ROE, caught by their own lines; the
  // lockout list holds neither, and a Synchronet filter that a copy had given ANN LEE keeps
  // only the name locked out for a real second account.
  node.write_file("text/name.can", "ANNA LEIGH\r\nANN LEE\r\n");
  RunOptions shell;
  shell.binary = "/bin/sh";
  ASSERT_EQ(node.run({"-c",
                      "sed -i -e '/^ANN LEE a.k.a., /d' -e '/^BOB ROE a.k.a., /d' "
                      "caught.log && sed -i -e '/^ANN LEE\r$/d' -e '/^BOB ROE\r$/d' "
                      "text/name.can"},
                     shell)
                .exit_status,
            0);
  EXPECT_EQ(node.read_file("text/name.can"), "ANNA LEIGH\r\n");
  // Checked with the first call's DOOR.SYS, which the door is given: on a returning caller's the
  // check cannot see the guard that keeps the door from running.
  node.write_file("HOST.SYS", drop_file_with_line(16, "1"));
  const RunResult after = node.run({"--drop", "HOST.SYS", "door.cfg"}, check);
  EXPECT_EQ(after.exit_status, 0) << after.standard_output;
  EXPECT_EQ(findings_of(after.standard_output), std::vector<std::string>{})
      << after.standard_output;
}

// A host that writes DOOR.SYS with LF line ends, started through twincatch-logon as the advice
// says: the door reads the converted copy and records the caller.
TEST(AppliedAdviceAtEveryLogon, TwincatchLogonConvertsAnLfDropFile) {
  const CheckCase& board = board_named("drop-file-lf");
  Node node;
  const RunResult before = check_on_board(board, node);
  ASSERT_NE(before.standard_output.find("or start the door through twincatch-logon, which "
                                        "converts it"),
            std::string::npos)
      << before.standard_output;
  ASSERT_EQ(::rename(node.path("DOOR.SYS").c_str(), node.path("HOST.SYS").c_str()), 0);
  const RunResult run = logon(node, {"HOST.SYS", "DOOR.SYS", "door.cfg"});
  EXPECT_EQ(run.exit_status, 0) << run.standard_error;
  EXPECT_EQ(lines_of(node.read_file("numbers.dat")).size(), 3u) << node.read_file("numbers.dat");
  RunOptions check;
  check.binary = TWINCATCH_CHECK_BINARY;
  // The host's caller on their next call.
  node.write_file("CALLER.SYS", drop_file_with_phone("214-555-0187"));
  const RunResult after = node.run({"--drop", "CALLER.SYS", "door.cfg"}, check);
  EXPECT_EQ(findings_of(after.standard_output), std::vector<std::string>{})
      << after.standard_output;
  EXPECT_NE(after.standard_output.find("is caught by numbers.dat:3"), std::string::npos)
      << after.standard_output;
}

// A host that writes DOOR.SYS only during a call, as the twincatch-logon recipes do: between
// calls the check finds no drop file, and checked again as it advises, with --drop and a
// DOOR.SYS the host wrote, the door's verdict is the caller's.
TEST(AppliedAdviceForAccess, ADropFileWrittenOnlyDuringACallGivenWithDrop) {
  Node node;
  lay_over(node, "clean");
  fs::rename(node.path("DOOR.SYS"), node.path("HOST.SYS"));
  RunOptions check;
  check.binary = TWINCATCH_CHECK_BINARY;
  const RunResult before = node.run({"door.cfg"}, check);
  // No caller to judge, and nothing wrong with the board.
  EXPECT_EQ(before.exit_status, 0) << before.standard_output;
  ASSERT_NE(before.standard_output.find("door.cfg: the door now: not judged: there is no drop file "
                                        "DOOR.SYS now"),
            std::string::npos)
      << before.standard_output;
  ASSERT_NE(before.standard_output.find("check again with --drop and a DOOR.SYS the host wrote"),
            std::string::npos);
  const RunResult after = node.run({"--drop", "HOST.SYS", "door.cfg"}, check);
  EXPECT_EQ(after.exit_status, 0) << after.standard_output;
  EXPECT_EQ(findings_of(after.standard_output), std::vector<std::string>{})
      << after.standard_output;
  EXPECT_NE(after.standard_output.find(kNewUserVerdict), std::string::npos)
      << after.standard_output;
}

// A node folder the door's user may not write, with neither the catch log nor the notice in it:
// made writable as the advice says: its owner's right to write, and as root (whose run checks
// as nobody) the folder given to nobody first. Both files can then be created.
TEST(AppliedAdviceForAccess, TheFolderMadeWritableForTheDoorsUser) {
  const bool as_root = ::geteuid() == 0;
  if (as_root) {
    const std::string cannot = not_runnable_as_other_user(TWINCATCH_CHECK_BINARY);
    if (!cannot.empty()) GTEST_SKIP() << cannot;
  }
  const CheckCase& board = board_named("folder-not-writable");
  Node node;
  const RunResult before = check_on_board(board, node);
  const std::string finding = "does not exist and its folder is not writable";
  ASSERT_NE(before.standard_output.find(finding + ", so the door cannot create " +
                                        node.path("caught.log")),
            std::string::npos)
      << before.standard_output << before.standard_error;
  ASSERT_NE(before.standard_output.find(" -- make the folder writable for the user the door "
                                        "runs as, or create the file"),
            std::string::npos);
  ::chmod(node.root().c_str(), 0555);  // as the board was when checked
  RunOptions shell;
  shell.binary = "/bin/sh";
  const std::string edit =
      std::string(as_root ? std::string("chown ") + kNobody + " . && " : "") + "chmod u+w .";
  ASSERT_EQ(node.run({"-c", edit}, shell).exit_status, 0) << edit;

  RunOptions check;
  check.binary = TWINCATCH_CHECK_BINARY;
  std::vector<std::string> arguments = board.arguments;
  if (as_root) {
    check.binary = kSetpriv;
    arguments.insert(arguments.begin(),
                     {"--reuid=" + std::string(kNobody), "--regid=" + std::string(kNobody),
                      "--clear-groups", TWINCATCH_CHECK_BINARY});
  }
  const RunResult after = node.run(arguments, check);
  EXPECT_EQ(after.exit_status, 0) << after.standard_output << after.standard_error;
  EXPECT_EQ(findings_of(after.standard_output), std::vector<std::string>{})
      << after.standard_output;
  EXPECT_NE(after.standard_output.find("home phone \"214-555-0134\" is a new user"),
            std::string::npos)
      << after.standard_output;
}

// --- the user the door runs as ---------------------------------------------------------

// The checker, to be run with --user: once it has taken another user's ids, the leak checker of
// a sanitizer build can no longer look at the process and would end it with status 1, which
// these tests must not take for the check's own "problem".
RunOptions checker_taking_another_user() {
  RunOptions check;
  check.binary = TWINCATCH_CHECK_BINARY;
  std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0";
  if (const char* inherited = ::getenv("ASAN_OPTIONS")) asan += std::string(":") + inherited;
  check.environment.push_back(asan);
  return check;
}

// Run as root, the check judges access as the BBS user given with --user: a catch log that
// root owns and nobody may write is the door's failure on every catch, and the advice is chown
// and chmod, after which the door catches (chown alone would leave it read-only).
TEST(CheckAsUser, AFileOwnedByAnotherUserGetsChown) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  Node node;
  lay_over(node, "clean");
  node.write_file("DOOR.SYS", drop_file_with_phone("972-555-0101"));
  for (const auto& [name, bytes] : node.files()) ::chmod(node.path(name).c_str(), 0666);
  ::chmod(node.path("caught.log").c_str(), 0444);
  ::chmod(node.root().c_str(), 0777);
  ::chmod(fs::path(node.root()).parent_path().c_str(), 0755);
  const RunOptions check = checker_taking_another_user();
  const std::vector<std::string> arguments = {"--user", "nobody", "door.cfg"};

  const RunResult before = node.run(arguments, check);
  EXPECT_EQ(before.exit_status, 1);
  const std::string chown = "chown nobody " + node.path("caught.log") + " && chmod u+w " +
                            node.path("caught.log") + ", as root";
  EXPECT_NE(before.standard_output.find("caught.log: the catch log is owned by root and not "
                                        "writable (" +
                                        node.path("caught.log") +
                                        "): the door stops with \"Path/File access error\" when "
                                        "it writes it -- let the user the door runs as own it (" +
                                        chown + ")\n"),
            std::string::npos)
      << before.standard_output;
  EXPECT_NE(before.standard_output.find("door.cfg: the door now: the door stops with "
                                        "\"Path/File access error\" appending to caught.log"),
            std::string::npos)
      << before.standard_output;
  // Judged as nobody, so the summary says nothing of root.
  EXPECT_TRUE(before.standard_output.ends_with("1 configuration checked: 2 problems\n"))
      << before.standard_output;

  RunOptions shell;
  shell.binary = "/bin/sh";
  ASSERT_EQ(node.run({"-c", command_in("x -- y (" + chown + ")")}, shell).exit_status, 0);
  const RunResult after = node.run(arguments, check);
  EXPECT_EQ(after.exit_status, 0) << after.standard_output;
  EXPECT_NE(after.standard_output.find("\"JANE ROE\" with home phone \"972-555-0101\" is caught "
                                       "by numbers.dat:1"),
            std::string::npos)
      << after.standard_output;
}

// A folder on the notice's path that the BBS user may not read: the door could neither find
// nor create the notice there.
TEST(CheckAsUser, AFolderTheUserMayNotRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  Node node;
  lay_over(node, "clean");
  node.write_file("door.cfg", "DOOR.SYS\r\nPRIVATE/CAUGHT.TXT\r\nLOCKOUT.LST\r\n\r\nY\r\n\r\n\r\n");
  node.make_directory("PRIVATE");
  for (const auto& [name, bytes] : node.files()) ::chmod(node.path(name).c_str(), 0666);
  ::chmod(node.path("PRIVATE").c_str(), 0700);
  ::chmod(node.root().c_str(), 0777);
  ::chmod(fs::path(node.root()).parent_path().c_str(), 0755);
  const RunResult result =
      node.run({"--user", "nobody", "door.cfg"}, checker_taking_another_user());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.standard_output,
            "door.cfg: PRIVATE/CAUGHT.TXT: the notice file (entry 2) lies in a folder that "
            "cannot be read (" +
                node.path("PRIVATE") +
                ") -- give the user the door runs as the right to read the folders on its path\n"
                "door.cfg: the door now: \"JANE ROE\" with home phone \"214-555-0134\" is a new "
                "user: the door adds a new-user record to numbers.dat\n"
                "twincatch-check: 1 configuration checked: 1 problem\n");
}

TEST(CheckAsUser, AnUnknownUserIsABadCommandLine) {
  Node node;
  lay_over(node, "clean");
  RunOptions check;
  check.binary = TWINCATCH_CHECK_BINARY;
  const RunResult result = node.run({"--user", "no-such-user-here", "door.cfg"}, check);
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.standard_error.rfind("twincatch-check: no user no-such-user-here\n", 0), 0u)
      << result.standard_error;
}

// twincatch-lockout-copy run on the board, as the host recipes run it after a catch: the entries
// it held back for review are hints from then on, and an entry the door adds after that copy is
// a problem until the next copy holds it back too.
TEST(Check, LockoutEntriesTheCopyHeldBackAreHints) {
  Node node;
  lay_over(node, "clean");
  lay_over(node, "lockout-patterns");
  RunOptions check;
  check.binary = TWINCATCH_CHECK_BINARY;
  const auto problems_and_hints = [&](const RunResult& run) {
    std::pair<int, int> counted;
    for (const std::string& line : findings_of(run.standard_output)) {
      if (line.find(": the entry ") == std::string::npos) continue;
      (line.find(": hint: the entry ") != std::string::npos ? counted.second : counted.first)++;
    }
    return counted;
  };
  const RunResult before = node.run({"door.cfg"}, check);
  EXPECT_EQ(before.exit_status, 1);
  EXPECT_EQ(problems_and_hints(before), std::make_pair(7, 0)) << before.standard_output;

  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(
      lockout_copy::copy_lockout_list({node.path("LOCKOUT.LST"), node.path("name.can")}, out, err),
      lockout_copy::kSomeHeld)
      << err.str();
  const RunResult copied = node.run({"door.cfg"}, check);
  EXPECT_EQ(copied.exit_status, 0) << copied.standard_output;
  EXPECT_EQ(problems_and_hints(copied), std::make_pair(0, 7)) << copied.standard_output;
  EXPECT_NE(copied.standard_output.find("LOCKOUT.LST:4: hint: the entry \"!ANN\" begins with "
                                        "'!'"),
            std::string::npos)
      << copied.standard_output;

  node.write_file("LOCKOUT.LST", node.files().at("LOCKOUT.LST") + "D~\r\nDAVE\r\n");
  const RunResult added = node.run({"door.cfg"}, check);
  EXPECT_EQ(added.exit_status, 1);
  EXPECT_EQ(problems_and_hints(added), std::make_pair(1, 7)) << added.standard_output;
  EXPECT_NE(added.standard_output.find("LOCKOUT.LST:11: the entry \"D~\""), std::string::npos)
      << added.standard_output;
}

}  // namespace
}  // namespace twincatch_test
