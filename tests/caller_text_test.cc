// Caller text on its way to the host: '@' in the user name cannot start an @-code in the notice,
// and a lockout-list entry that a host's name filter would read as a pattern is still appended
// as it is, with a warning on standard error. End to end on the built door.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/door_case.h"
#include "tests/support/door_texts.h"
#include "tests/support/node.h"

namespace twincatch_test {
namespace {

const std::string kConfiguration = configuration("DOOR.SYS", "NOTICE.TXT", "LOCKOUT.TXT", "Y");
const std::string kRegister = new_user_record(Caller{});  // JANE ROE's phone: caught

// JANE ROE with another user name and alias.
Caller caller(std::string_view user_name, std::string_view alias) {
  Caller renamed;
  renamed.name = user_name;
  renamed.alias = alias;
  return renamed;
}

Files caught_as(std::string_view user_name, std::string_view alias) {
  return node_files(kRegister, "Y", caller(user_name, alias));
}

// The register's one record without its line end, where every caller here is caught.
const std::string kRecord = kRegister.substr(0, kRegister.size() - kCrLf.size());

// What the sysop is told on standard error of the catch and the lockout of `caught`.
std::string sysop_lines(const Node& node, const Caller& caught) {
  return sysop_copy(caught_line(caught, node.path("numbers.dat"), 1, kRecord)) +
         sysop_copy(locked_out_line(caught, "LOCKOUT.TXT", node.path("LOCKOUT.TXT")));
}

std::string caught_console(std::string_view user_name) {
  return kBannerOutput + caught_output(user_name) + lockout_output(user_name, "LOCKOUT.TXT");
}

TEST(CallerText, AtSignsOfTheUserNameReachTheNoticeAsQuestionMarks) {
  const std::string name = "@CLS@JANE @X0FROE@";
  const std::string alias = "@JR@";
  Node node;
  node.write_files(caught_as(name, alias));
  RunOptions options;
  options.faketime = kAt1405;
  const RunResult result = node.run({"door.cfg"}, options);
  EXPECT_TRUE(result.exited && result.exit_status == 0);
  // The console, the catch record and the lockout list keep the name as it is.
  EXPECT_EQ(result.standard_output, caught_console(name));
  EXPECT_EQ(result.standard_error, sysop_lines(node, caller(name, alias)));
  const std::string written = node.read_file("NOTICE.TXT");
  expect_files(node, {{"door.cfg", kConfiguration},
                      {"DOOR.SYS", drop_file(caller(name, alias))},
                      {"numbers.dat", kRegister},
                      {"caught.log", catch_record(caller(name, alias))},
                      {"NOTICE.TXT", notice(caller("?CLS?JANE ?X0FROE?", alias))},
                      {"LOCKOUT.TXT", lockout_lines(caller(name, alias))}});
  // Line 9 holds no '@' after its own colour code.
  const std::size_t line_9 = written.find("    @X0BZeze's");
  ASSERT_NE(line_9, std::string::npos);
  const std::string text = written.substr(line_9 + 8, written.find(kCrLf, line_9) - line_9 - 8);
  EXPECT_EQ(text.find('@'), std::string::npos) << text;
}

// --- lockout-list entries that act as patterns -----------------------------------------

// Synchronet lets a name that matches a '!' line through: such an entry shields names.
constexpr std::string_view kException =
    "begins with '!' (read by Synchronet as an exception that lets every name matching the rest "
    "through)";
constexpr std::string_view kComment = "begins with ';' (read as a comment)";
constexpr std::string_view kTrailing =
    "ends with '~' or '^' (read as \"contains\" or \"begins with\")";
constexpr std::string_view kWildcard = "holds '*' or '?' (read as a wildcard)";

std::string warning(std::string_view lockout_path, std::string_view which, std::string_view entry,
                    std::string_view patterns) {
  return "twincatch: warning: appending to the lockout list \"LOCKOUT.TXT\" (" +
         std::string(lockout_path) + "): the " + std::string(which) + " \"" + std::string(entry) +
         "\" " + std::string(patterns) +
         ", and host name filters read such characters as patterns: review the entry before the "
         "host acts on the list" +
         kMessageLineEnd;
}

struct WarningCase {
  std::string name;
  std::string user_name;
  std::string alias;
  // Each warning: which entry, and what it holds.
  std::vector<std::pair<std::string, std::string>> warnings;
};

void PrintTo(const WarningCase& c, std::ostream* out) { *out << c.name; }

std::vector<WarningCase> warning_cases() {
  return {
      {"ordinary names: no warning", "JANE ROE", "JR", {}},
      {"a user name that begins with '!'", "!JANE", "JR", {{"user name", std::string(kException)}}},
      {"an alias that begins with ';'", "JANE ROE", ";JR", {{"alias", std::string(kComment)}}},
      {"an alias that ends with '~'", "JANE ROE", "E~", {{"alias", std::string(kTrailing)}}},
      {"a user name that ends with '^'", "JANE^", "JR", {{"user name", std::string(kTrailing)}}},
      {"a user name that holds '*'", "J*NE", "JR", {{"user name", std::string(kWildcard)}}},
      {"an alias that holds '?'", "JANE ROE", "J?", {{"alias", std::string(kWildcard)}}},
      {"'!', '~' and '^' inside a name are no pattern", "JA!NE~ ROE", "J^R", {}},
      {"both entries, one of every class",
       "!J*",
       "E~",
       {{"user name", std::string(kException) + "; " + std::string(kWildcard)},
        {"alias", std::string(kTrailing)}}},
  };
}

// One test per row: CallerText/LockoutEntriesThatActAsPatterns.AreAppendedWithAWarning/<row>.
class LockoutEntriesThatActAsPatterns : public ::testing::TestWithParam<WarningCase> {};
TEST_P(LockoutEntriesThatActAsPatterns, AreAppendedWithAWarning) {
  const WarningCase& c = GetParam();
  Node node;
  const Files before = caught_as(c.user_name, c.alias);
  node.write_files(before);
  RunOptions options;
  options.faketime = kAt1405;
  const RunResult result = node.run({"door.cfg"}, options);
  EXPECT_TRUE(result.exited && result.exit_status == 0);
  EXPECT_EQ(result.standard_output, caught_console(c.user_name));
  std::string expected_error = sysop_lines(node, caller(c.user_name, c.alias));
  for (const auto& [which, patterns] : c.warnings) {
    expected_error += warning(node.path("LOCKOUT.TXT"), which,
                              which == "alias" ? c.alias : c.user_name, patterns);
  }
  EXPECT_EQ(result.standard_error, expected_error);
  Files after = before;
  after["caught.log"] = catch_record(caller(c.user_name, c.alias));
  after["NOTICE.TXT"] = notice(caller(c.user_name, c.alias));
  after["LOCKOUT.TXT"] = lockout_lines(caller(c.user_name, c.alias));
  expect_files(node, after);
}
INSTANTIATE_TEST_SUITE_P(CallerText, LockoutEntriesThatActAsPatterns,
                         ::testing::ValuesIn(warning_cases()), RowName());

// Where standard error is the console's own file, a warning line would change what the console
// shows there: it goes to the system log only.
TEST(CallerText, NoWarningInAFileThatHoldsTheConsole) {
  Node node;
  node.write_files(caught_as("JANE ROE", "E~"));
  RunOptions options;
  options.faketime = kAt1405;
  options.standard_output = node.path("console.txt");
  options.standard_error = node.path("console.txt");
  const RunResult result = node.run({"door.cfg"}, options);
  EXPECT_TRUE(result.exited && result.exit_status == 0);
  EXPECT_EQ(node.read_file("console.txt"), caught_console("JANE ROE"));
  EXPECT_EQ(node.read_file("LOCKOUT.TXT"), "JANE ROE\r\nE~\r\n");
}

// The warning is about what was appended: an append that failed warns of nothing.
TEST(CallerText, NoWarningWhenTheLockoutListCannotBeWritten) {
  Node node;
  node.write_files(caught_as("JANE ROE", "E~"));
  node.write_file("LOCKOUT.TXT", "");
  ::chmod(node.path("LOCKOUT.TXT").c_str(), 0444);
  const RunResult result = node.run({"door.cfg"});
  EXPECT_TRUE(result.exited && result.exit_status == 0);
  EXPECT_EQ(
      with_location_masked(result.standard_error),
      sysop_copy(caught_line(caller("JANE ROE", "E~"), node.path("numbers.dat"), 1, kRecord)) +
          "twincatch: " + report_line("Path/File access error") +
          "; appending to the lockout list \"LOCKOUT.TXT\" (" + node.path("LOCKOUT.TXT") + ")" +
          kMessageLineEnd);
  EXPECT_EQ(node.read_file("LOCKOUT.TXT"), "");
}

}  // namespace
}  // namespace twincatch_test
