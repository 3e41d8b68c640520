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

constexpr const char* kAsRoot =
    " (access judged as root: give --user and the BBS user the door runs as)";
std::vector<CheckCase> check_cases() {
  const std::string long_line = std::string(40000, '9') + "\r\n";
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
      {.name = "folder-8-3-clash"},
      {.name = "shared-drop-file", .arguments = {"door.cfg", "node2.cfg"}},
      {.name = "shared-notice-file", .arguments = {"door.cfg", "node2.cfg"}},

      // The drop file the host wrote for the last call.
      {.name = "drop-file-lf", .from_testdata = {{"DOOR.SYS", "hosts/synchronet/DOOR.SYS"}}},
      {.name = "drop-file-51-lines"},
      {.name = "drop-file-53-lines"},
      {.name = "drop-file-typo"},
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
      {.name = "register-duplicate"},
      {.name = "register-race"},
      {.name = "register-placeholder"},
      {.name = "register-same-digits", .exit_status = 0},
      {.name = "register-dead-records", .exit_status = 0},
      {.name = "register-end-mark"},
      // The door's own failure while reading is a finding, and the check goes on.
      {.name = "register-line-too-long",
       .written = {{"numbers.dat", "972-555-0101 ANN LEE\r\n\r\n" + long_line}}},

      // The catch log and the lockout list.
      {.name = "caught-own-record"},
      {.name = "lockout-patterns"},
      {.name = "shared-lockout-pattern", .arguments = {"door.cfg", "node2.cfg"}},
  };
}

// The output a case expects, from testdata/check/expected.
std::string expected_output(const CheckCase& c) {
  return testdata("check/expected/" + c.name + ".txt");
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
  const std::string expected = with_node(expected_output(c), node.root());
  EXPECT_EQ(result.standard_output, as_nobody ? expected : as_run_here(expected));
  EXPECT_EQ(result.standard_error, "");
  if (const char* dump = std::getenv("CHECK_DUMP")) {
    std::string text = result.standard_output;
    text = replaced(text, "C:" + replaced(node.root(), "/", "\\"), "{dos-node}");
    text = replaced(text, node.root(), "{node}");
    text = replaced(text, kAsRoot, "");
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
