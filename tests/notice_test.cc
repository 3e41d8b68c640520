// twincatch-notice end to end: the notice the built door writes, shown by the built program as
// the caller's terminal gets it; and what it says when a file is missing or the arguments are
// wrong.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/door_case.h"
#include "tests/support/door_texts.h"
#include "tests/support/node.h"
#include "tests/support/rows.h"

namespace twincatch_test {
namespace {

std::string joined(const std::vector<std::string>& parts) {
  std::string bytes;
  for (const std::string& part : parts) bytes += part;
  return bytes;
}

RunResult show(const Node& node, const std::vector<std::string>& arguments) {
  RunOptions options;
  options.binary = TWINCATCH_NOTICE_BINARY;
  return node.run(arguments, options);
}

// A caught caller whose name holds '@' (the door writes '?' in the notice) and a code page 437
// letter: the terminal gets the notice whole, with no wait, since standard input is no terminal.
TEST(Notice, TheNoticeTheDoorWroteAsTheTerminalGetsIt) {
  Caller caller;
  caller.name = "JOS\x90 @CLS@";
  Node node;
  node.write_files(node_files(new_user_record(caller), "N", caller));
  RunOptions at1405;
  at1405.faketime = kAt1405;
  ASSERT_EQ(node.run({"door.cfg"}, at1405).exit_status, 0);
  ASSERT_TRUE(node.exists("NOTICE.TXT"));

  const RunResult shown = show(node, {"NOTICE.TXT", "DOOR.SYS"});
  EXPECT_TRUE(shown.exited && shown.exit_status == 0);
  EXPECT_EQ(shown.standard_output,
            joined(notice_shown("JOS\x90 ?CLS?", "JOS\x90 @CLS@", "214-555-0134")));
  EXPECT_EQ(shown.standard_error, "");

  const RunResult utf8 = show(node, {"--utf8", "notice.txt", "door.sys"});
  EXPECT_TRUE(utf8.exited && utf8.exit_status == 0);
  EXPECT_EQ(utf8.standard_output,
            joined(notice_shown("JOS\u00c9 ?CLS?", "JOS\u00c9 @CLS@", "214-555-0134")));
}

struct ProblemCase {
  std::string name;
  Files files;
  std::vector<std::string> arguments;
  int status;
  bool notice_shown;  // without the caller's name
  std::string error;  // {path} for the host path of the file it names
  std::string file = {};
};

void PrintTo(const ProblemCase& c, std::ostream* out) { *out << c.name; }

const std::string kUsage =
    "twincatch-notice: usage: twincatch-notice [--utf8] NOTICE [DROPFILE]  (NOTICE: the door's "
    "notice file; DROPFILE: the caller's DOOR.SYS, for @USER@)\n";

std::vector<ProblemCase> problem_cases() {
  const Files written = {{"NOTICE.TXT", notice(Caller{})}, {"DOOR.SYS", drop_file(Caller{})}};
  return {
      {"no notice: nothing shown",
       without(written, "NOTICE.TXT"),
       {"NOTICE.TXT", "DOOR.SYS"},
       1,
       false,
       "twincatch-notice: File not found; opening the notice \"NOTICE.TXT\" ({path})\n",
       "NOTICE.TXT"},
      {"no drop file: the notice without the name",
       without(written, "DOOR.SYS"),
       {"NOTICE.TXT", "DOOR.SYS"},
       1,
       true,
       "twincatch-notice: File not found; opening the drop file \"DOOR.SYS\" ({path})\n",
       "DOOR.SYS"},
      {"a drop file of 51 lines: the notice without the name",
       with(written, "DOOR.SYS", drop_file(Caller{}, 51)),
       {"NOTICE.TXT", "DOOR.SYS"},
       1,
       true,
       "twincatch-notice: Input past end of file; reading the drop file \"DOOR.SYS\" ({path})\n",
       "DOOR.SYS"},
      {"no arguments", written, {}, 2, false, kUsage},
      {"three names", written, {"NOTICE.TXT", "DOOR.SYS", "MORE"}, 2, false, kUsage},
      {"an unknown option", written, {"--ansi", "NOTICE.TXT"}, 2, false, kUsage},
  };
}

// One test per row: Notice/Problems.SaidOnStandardError/<the row's name>.
class Problems : public ::testing::TestWithParam<ProblemCase> {};
TEST_P(Problems, SaidOnStandardError) {
  const ProblemCase& c = GetParam();
  Node node;
  node.write_files(c.files);
  const RunResult result = show(node, c.arguments);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exit_status, c.status);
  EXPECT_EQ(result.standard_output,
            c.notice_shown ? joined(notice_shown("JANE ROE", "", "214-555-0134")) : "");
  std::string error = c.error;
  if (const std::size_t at = error.find("{path}"); at != std::string::npos) {
    error.replace(at, 6, node.path(c.file));
  }
  std::string said = result.standard_error;
  std::erase(said, '\r');  // Windows ends the line with CR LF
  EXPECT_EQ(said, error);
  // Nothing was written or created.
  expect_files(node, c.files);
}
INSTANTIATE_TEST_SUITE_P(Notice, Problems, ::testing::ValuesIn(problem_cases()), RowName());

#ifndef _WIN32
// A standard output that refuses the bytes (a full disk) is a problem, not a notice shown.
TEST(Notice, AStandardOutputThatRefusesTheBytes) {
  Node node;
  node.write_files({{"NOTICE.TXT", notice(Caller{})}});
  RunOptions options;
  options.binary = "/bin/sh";
  const RunResult result =
      node.run({"-c", "exec \"$0\" NOTICE.TXT >/dev/full", TWINCATCH_NOTICE_BINARY}, options);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.standard_error, "twincatch-notice: standard output refused the notice\n");
}
#endif

}  // namespace
}  // namespace twincatch_test
