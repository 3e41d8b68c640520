// twincatch-check on small boards: each case is the clean node of testdata/check/clean with the
// files of its own testdata/check folder laid over it, and gives exactly its findings.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/node.h"

namespace twincatch_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSetpriv = "/usr/bin/setpriv";
constexpr const char* kNobody = "65534";

struct CheckCase {
  std::string name;  // its folder under testdata/check, if it has files of its own
  std::vector<std::string> arguments = {"door.cfg"};
  std::map<std::string, std::string> from_testdata = {};  // node file, testdata file
  std::map<std::string, std::string> written = {};        // node file, bytes
  std::vector<std::string> removed = {};
  std::vector<std::string> read_only = {};
  bool folder_read_only = false;  // the node folder, with its files writable by anyone
  int exit_status = 1;
  std::string output = "";  // "{node}" stands for the node's path
};

void lay_over(const Node& node, const std::string& folder) {
  const fs::path from = fs::path(TWINCATCH_TESTDATA) / "check" / folder;
  if (!fs::exists(from)) return;
  for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
    node.write_file(entry.path().filename().string(),
                    testdata("check/" + folder + "/" + entry.path().filename().string()));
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

constexpr const char* kAsRoot =
    " (access judged as root: give --user and the BBS user the door runs as)";
constexpr const char* kOneProblem = "twincatch-check: 1 configuration checked: 1 problem\n";
constexpr const char* kTwoProblems = "twincatch-check: 1 configuration checked: 2 problems\n";
constexpr const char* kUnix2dosConfiguration =
    " -- convert it to CR LF line ends (unix2dos door.cfg)\n";
constexpr const char* kSevenEntries =
    " -- write seven entries, one per line (entries 4, 6 and 7 may be empty)\n";
constexpr const char* kKeyAction =
    " -- write the phone as the host records it (nnn-nnn-nnnn), or remove the line\n";
constexpr const char* kPattern =
    ": a host's name filter reads it as a pattern, not as one name -- review it before the "
    "host reads the file; copy only plain names into the host's filter\n";
constexpr const char* kDropLineEnds =
    "door.cfg: DOOR.SYS: the drop file: its lines end with LF alone, which the door reads as "
    "one single line -- have the host write DOOR.SYS with CR LF line ends, or start the door "
    "through twincatch-logon, which converts it\n"
    "door.cfg: DOOR.SYS: the door reads 1 line from the drop file, not 52, and stops with "
    "\"Input past end of file\" -- have the host write the standard 52-line DOOR.SYS for this "
    "door\n";
constexpr const char* kCannotCreate =
    "it stops with \"Path/File access error\" -- make the folder writable for the user the door "
    "runs as, or create the file\n";

std::vector<CheckCase> check_cases() {
  const std::string one_clean = "twincatch-check: 1 configuration checked: no problem\n";
  const std::string long_line = std::string(40000, '9') + "\r\n";
  return {
      {.name = "clean", .exit_status = 0, .output = one_clean},
      // The clean node without the files a host or a catch brings, which the door creates.
      {.name = "clean-first-call",
       .removed = {"DOOR.SYS", "caught.log", "LOCKOUT.LST"},
       .exit_status = 0,
       .output = one_clean},

      // The configuration.
      {.name = "config-lf",
       .output = std::string("door.cfg: the configuration: its lines end with LF alone, which "
                             "the door reads as one single line") +
                 kUnix2dosConfiguration +
                 "door.cfg: the configuration holds 1 entry, not seven: the door stops with "
                 "\"Input past end of file\"" +
                 kSevenEntries + kTwoProblems},
      {.name = "config-mixed",
       .output = std::string("door.cfg: the configuration: it mixes line ends: 1 line ends "
                             "with LF alone, which the door joins to the line after it") +
                 kUnix2dosConfiguration +
                 "door.cfg: the configuration holds 6 entries, not seven: the door stops with "
                 "\"Input past end of file\"" +
                 kSevenEntries + kTwoProblems},
      {.name = "config-six-entries",
       .output = std::string("door.cfg: the configuration holds 6 entries, not seven: the door "
                             "stops with \"Input past end of file\"") +
                 kSevenEntries + kOneProblem},
      {.name = "config-eight-entries",
       .output = std::string("door.cfg: the configuration holds 8 entries, not seven: the door "
                             "reads only the first seven, so a comma in a path or an extra line "
                             "may have moved an entry -- write seven entries, one per line; "
                             "quote a path that holds a comma\n") +
                 kOneProblem},
      {.name = "config-missing",
       .arguments = {"NODE9.CFG"},
       .output = std::string("NODE9.CFG: the configuration cannot be read: the door stops with "
                             "\"File not found\" -- correct the name, or create the file\n") +
                 kOneProblem},
      {.name = "lockout-flag-yes",
       .output = std::string("door.cfg: the lockout flag (entry 5) \"YES\" leaves lockout mode "
                             "off: only Y or y turns it on -- write Y to turn lockout mode on, "
                             "or N to leave it off\n") +
                 kOneProblem},

      // Where the files are, and whether the door may write them.
      {.name = "register-missing",
       .removed = {"numbers.dat"},
       .output = std::string("numbers.dat: the register does not exist in this folder: every "
                             "run stops with \"File not found\" -- create an empty one here "
                             "before the first call (touch numbers.dat)\n") +
                 kOneProblem},
      {.name = "register-read-only",
       .read_only = {"numbers.dat"},
       .output = std::string("numbers.dat: the register is read-only ({node}/numbers.dat): the "
                             "door stops with \"Path/File access error\" when it writes it -- "
                             "make it writable for the user the door runs as (chmod u+w)\n") +
                 kOneProblem},
      {.name = "notice-read-only",
       .written = {{"CAUGHT.TXT", "@CLS@\r\n"}},
       .read_only = {"CAUGHT.TXT"},
       .output = std::string("door.cfg: CAUGHT.TXT: the notice file (entry 2) is read-only "
                             "({node}/CAUGHT.TXT): the door stops with \"Path/File access "
                             "error\" when it writes it -- make it writable for the user the "
                             "door runs as (chmod u+w)\n") +
                 kOneProblem},
      {.name = "folder-not-writable",
       .removed = {"caught.log"},
       .folder_read_only = true,
       .output = std::string("caught.log: the catch log does not exist and its folder is not "
                             "writable, so the door cannot create {node}/caught.log: ") +
                 kCannotCreate +
                 "door.cfg: CAUGHT.TXT: the notice file (entry 2) does not exist and its folder "
                 "is not writable, so the door cannot create {node}/CAUGHT.TXT: " +
                 kCannotCreate + kTwoProblems},
      {.name = "notice-bad-name",
       .output = std::string("door.cfg: CAUGHT+.TXT: the notice file (entry 2) is not a usable "
                             "name: the door stops with \"Bad file name\" -- use a DOS name: "
                             "parts of at most 8 characters and a 3-character extension, none "
                             "of * ? \" + , ; < = > [ ] |, at most 129 characters in all\n") +
                 kOneProblem},
      {.name = "notice-no-folder",
       .output = std::string("door.cfg: NOTICES\\CAUGHT.TXT: the notice file (entry 2) lies in "
                             "a folder that does not exist ({dos-node}\\NOTICES\\CAUGHT.TXT): "
                             "the door stops with \"Path not found\" -- create the folder, or "
                             "correct the path\n") +
                 kOneProblem},
      {.name = "lockout-no-folder",
       .output = std::string("door.cfg: LISTS/LOCKOUT.LST: the lockout list (entry 3) lies in a "
                             "folder that does not exist ({dos-node}\\LISTS\\LOCKOUT.LST): the "
                             "door stops with \"Path not found\" -- create the folder, or "
                             "correct the path\n") +
                 kOneProblem},
      {.name = "shared-drop-file",
       .arguments = {"door.cfg", "node2.cfg"},
       .exit_status = 1,
       .output = "node2.cfg: its drop file {node}/DOOR.SYS is also the drop file of door.cfg: "
                 "each node checks the other's callers -- give each node its own drop-file path "
                 "(one configuration per node)\n"
                 "twincatch-check: 2 configurations checked: 1 problem\n"},
      {.name = "shared-notice-file",
       .arguments = {"door.cfg", "node2.cfg"},
       .output = "node2.cfg: its notice file {node}/caught.txt is also the notice file of "
                 "door.cfg: a catch on one node rewrites the notice the other shows -- give each "
                 "node its own notice-file path\n"
                 "twincatch-check: 2 configurations checked: 1 problem\n"},

      // The drop file the host wrote for the last call.
      {.name = "drop-file-lf",
       .from_testdata = {{"DOOR.SYS", "hosts/synchronet/DOOR.SYS"}},
       .output = std::string(kDropLineEnds) + kTwoProblems},
      {.name = "drop-file-51-lines",
       .output = std::string("door.cfg: DOOR.SYS: the door reads 51 lines from the drop file, "
                             "not 52, and stops with \"Input past end of file\" -- have the host "
                             "write the standard 52-line DOOR.SYS for this door\n") +
                 kOneProblem},
      {.name = "drop-file-53-lines",
       .output = std::string("door.cfg: DOOR.SYS: the drop file holds 53 lines, not 52: the "
                             "door reads the first 52 only -- check that the host writes the "
                             "standard 52-line DOOR.SYS for this door\n") +
                 kOneProblem},
      {.name = "drop-file-placeholder-phone",
       .from_testdata = {{"DOOR.SYS", "hosts/enigma/DOOR.SYS"}},
       .output = std::string("door.cfg: DOOR.SYS:12: the home phone \"123-456-7890\" looks like "
                             "a placeholder (it is a run of consecutive digits): after the first "
                             "caller with it, every caller is caught -- have the host record "
                             "each caller's own phone; while it writes the same one for "
                             "everybody, the door cannot tell callers apart\n") +
                 kOneProblem},

      // Register lines.
      {.name = "register-lf",
       .output = std::string("numbers.dat:1: lines 1 to 3 are joined by line ends of LF alone: "
                             "the door reads them as one line and compares only its first 12 "
                             "characters, so lines 2 to 3 never catch -- convert it to CR LF "
                             "line ends (unix2dos numbers.dat)\n") +
                 kOneProblem},
      {.name = "register-short",
       .output = std::string("numbers.dat:3: the line is shorter than the 12-character key: it "
                             "catches only a home phone of exactly \"555-0101\"") +
                 kKeyAction +
                 "numbers.dat:4: the line is empty: it catches only a caller whose home phone "
                 "is empty" +
                 kKeyAction + kTwoProblems},
      {.name = "register-duplicate",
       .output = std::string("numbers.dat:3: the same first 12 characters \"972-555-0101\" as "
                             "line 1: only line 1 ever catches -- remove this line if it was "
                             "added by hand\n") +
                 kOneProblem},
      {.name = "register-placeholder",
       .output = std::string("numbers.dat:3: the phone \"000-000-0000\" looks like a placeholder "
                             "(it is all one digit): every caller whose host gives this phone is "
                             "caught -- have the host record each caller's own phone, then "
                             "remove the line\n") +
                 kOneProblem},
      {.name = "register-same-digits",
       .exit_status = 0,
       .output = "numbers.dat:3: hint: the phone \"(972)555-0101\" has the digits of line 1 "
                 "written another way: the door compares text, so a caller whose host writes one "
                 "form is not caught by the other -- if they are one phone, keep it in the form "
                 "the host records\n"
                 "twincatch-check: 1 configuration checked: no problem, 1 hint\n"},
      // The door's own failure while reading is a finding, and the check goes on.
      {.name = "register-line-too-long",
       .written = {{"numbers.dat", "972-555-0101 ANN LEE\r\n\r\n" + long_line}},
       .output = std::string("numbers.dat:2: the line is empty: it catches only a caller whose "
                             "home phone is empty") +
                 kKeyAction +
                 "numbers.dat:3: reading the register here, the door stops with \"Illegal "
                 "function call\" on every run -- a line of 32,767 characters or more: end its "
                 "lines with CR LF (unix2dos)\n" +
                 kTwoProblems},

      // The lockout list.
      {.name = "lockout-patterns",
       .output = std::string("door.cfg: LOCKOUT.LST:2: the entry \"E~\" ends with '~' or '^' "
                             "(read as \"contains\" or \"begins with\")") +
                 kPattern +
                 "door.cfg: LOCKOUT.LST:4: the entry \"!ANN\" begins with '!' or ';' (read as "
                 "\"everyone but\" or as a comment)" +
                 kPattern +
                 "door.cfg: LOCKOUT.LST:5: the entry \"A*B\" holds '*' or '?' (read as a "
                 "wildcard)" +
                 kPattern +
                 "door.cfg: LOCKOUT.LST:6: the entry \";NOTE\" begins with '!' or ';' (read as "
                 "\"everyone but\" or as a comment)" +
                 kPattern +
                 "door.cfg: LOCKOUT.LST:7: the entry \"B^\" ends with '~' or '^' (read as "
                 "\"contains\" or \"begins with\")" +
                 kPattern +
                 "door.cfg: LOCKOUT.LST:8: the entry \"Q?\" holds '*' or '?' (read as a "
                 "wildcard)" +
                 kPattern +
                 // After an LF alone, as a host that splits lines at LF numbers them.
                 "door.cfg: LOCKOUT.LST:10: the entry \"C~\" ends with '~' or '^' (read as "
                 "\"contains\" or \"begins with\")" +
                 kPattern + "twincatch-check: 1 configuration checked: 7 problems\n"},
  };
}

// A summary line of a check run as root says so; the expected outputs are written for a user.
std::string as_run_here(std::string output) {
  if (::geteuid() != 0 || output.empty()) return output;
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
      // Root may write any folder: the check runs as nobody, who can reach the node.
      ::chmod(fs::path(node.root()).parent_path().c_str(), 0755);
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
  Node node;
  const RunResult result = check_on_board(c, node);
  EXPECT_TRUE(result.exited) << "signal " << result.signal;
  EXPECT_EQ(result.exit_status, c.exit_status);
  const bool as_nobody = c.folder_read_only && ::geteuid() == 0;
  EXPECT_EQ(result.standard_output,
            as_nobody ? with_node(c.output, node.root())
                      : as_run_here(with_node(c.output, node.root())));
  EXPECT_EQ(result.standard_error, "");
  if (const char* dump = std::getenv("CHECK_DUMP")) {
    std::string text = result.standard_output;
    text = replaced(text, node.root(), "{node}");
    FILE* f = std::fopen((std::string(dump) + "/" + c.name).c_str(), "w");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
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

std::string case_name(const testing::TestParamInfo<CheckCase>& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Boards, CheckBoard, testing::ValuesIn(check_cases()), case_name);

TEST(Check, WithoutAConfigurationItShowsHowToCallIt) {
  Node node;
  RunOptions options;
  options.binary = TWINCATCH_CHECK_BINARY;
  const RunResult result = node.run({}, options);
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.standard_error.rfind("usage: twincatch-check CONFIG...\n", 0), 0u)
      << result.standard_error;
}

}  // namespace
}  // namespace twincatch_test
