// twincatch-check's command line: what each one asks for, and the usage of each system, which
// names only that system's options; the built checker answering or refusing its options.

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "check/advice.h"
#include "check/command_line.h"
#include "tests/support/door_case.h"
#include "tests/support/door_texts.h"
#include "tests/support/node.h"
#include "tests/support/rows.h"

namespace twincatch_test {
namespace {

using door::check::Asked;
using door::check::System;

TEST(CheckCommandLine, WhatEachAsksFor) {
  struct Case {
    std::vector<std::string> arguments;
    System system;
    Asked asked;
    std::vector<std::string> configurations = {};
    std::string drop = {};
    std::string user = {};
    std::string why = {};
  } cases[] = {
      {{"node1.cfg", "node2.cfg"}, System::posix, Asked::check, {"node1.cfg", "node2.cfg"}},
      {{"--drop", "CALLER.SYS", "door.cfg"},
       System::windows,
       Asked::check,
       {"door.cfg"},
       "CALLER.SYS"},
      {{"--user", "bbs", "door.cfg"}, System::posix, Asked::check, {"door.cfg"}, "", "bbs"},
      {{"--version"}, System::posix, Asked::version},
      {{"door.cfg", "--version"}, System::windows, Asked::version},
      {{"--help"}, System::windows, Asked::help},
      {{"-h", "door.cfg"}, System::posix, Asked::help},
      // Read before as a configuration's path: now refused, with the usage.
      {{"--bogus"}, System::posix, Asked::bad, {}, "", "", "unknown option --bogus"},
      {{"door.cfg", "-x"}, System::windows, Asked::bad, {}, "", "", "unknown option -x"},
      {{"--user", "bbs", "door.cfg"},
       System::windows,
       Asked::bad,
       {},
       "",
       "",
       "--user is for POSIX systems: run the check as that user"},
      {{"door.cfg", "--drop"}, System::posix, Asked::bad, {}, "", "", "--drop needs a value"},
      {{"--drop", "CALLER.SYS"}, System::posix, Asked::bad, {}, "", "", "no configuration given"},
      // After "--", a name that begins with "-" is a configuration.
      {{"--", "--bogus", "-"}, System::posix, Asked::check, {"--bogus", "-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const door::check::CommandLine line = door::check::read_command_line(c.arguments, c.system);
    EXPECT_EQ(line.asked, c.asked);
    EXPECT_EQ(line.why, c.why);
    if (c.asked != Asked::check) continue;
    EXPECT_EQ(line.options.configurations, c.configurations);
    EXPECT_EQ(line.options.drop_file.value_or(""), c.drop);
    EXPECT_EQ(line.user.value_or(""), c.user);
  }
}

TEST(CheckCommandLine, UsageNamesOnlyTheSystemsOwnOptions) {
  const std::string posix = door::check::usage_text(System::posix);
  const std::string windows = door::check::usage_text(System::windows);
  EXPECT_EQ(
      posix.rfind(
          "usage: twincatch-check [--user NAME] [--drop FILE] [--phone-form=FORM] CONFIG...\n", 0),
      0u);
  EXPECT_EQ(
      windows.rfind("usage: twincatch-check [--drop FILE] [--phone-form=FORM] CONFIG...\n", 0), 0u);
  EXPECT_NE(posix.find("\n  --user NAME  "), std::string::npos);
  EXPECT_EQ(windows.find("--user"), std::string::npos) << windows;
  EXPECT_EQ(windows.find("POSIX"), std::string::npos) << windows;
  for (const std::string& usage : {posix, windows}) {
    for (const char* option : {"\n  --drop FILE  ", "\n  --help, -h   ", "\n  --version    "}) {
      EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
  }
}

// Options are answered, or refused with the usage, before any file is read: the board is left
// as it was and no finding is made. The usage is this system's.
struct OptionCase {
  std::string name;
  std::vector<std::string> arguments;
  int exit_status;
  std::string standard_output;  // its start; empty: nothing
  std::string standard_error;   // its start; empty: nothing
};

void PrintTo(const OptionCase& c, std::ostream* out) { *out << c.name; }

std::vector<OptionCase> option_cases() {
  // Each line ends as this system's lines do.
  const std::string& end = kMessageLineEnd;
  const std::string usage = door::check::usage_text(door::check::kSystem);
  const std::string usage_line = usage.substr(0, usage.find('\n')) + end;
  return {
      {"version", {"--version"}, 0, "twincatch-check " TWINCATCH_VERSION + end, ""},
      {"help", {"--help"}, 0, usage_line, ""},
      {"help after a configuration", {"door.cfg", "-h"}, 0, usage_line, ""},
      {"an unknown option",
       {"--bogus"},
       2,
       "",
       "twincatch-check: unknown option --bogus" + end + usage_line},
      {"a drop file and no configuration",
       {"--drop", "CALLER.SYS"},
       2,
       "",
       "twincatch-check: no configuration given" + end + usage_line},
      {"nothing at all", {}, 2, "", usage_line},
  };
}

// One test per row: Check/Options.AreAnsweredOrRefusedBeforeAnyFileIsRead/<the row's name>.
class Options : public ::testing::TestWithParam<OptionCase> {};
TEST_P(Options, AreAnsweredOrRefusedBeforeAnyFileIsRead) {
  const OptionCase& c = GetParam();
  Node node;
  node.write_files(new_user_node());
  const std::map<std::string, std::string> before = node.files();
  RunOptions options;
  options.binary = TWINCATCH_CHECK_BINARY;
  const RunResult result = node.run(c.arguments, options);
  EXPECT_EQ(result.exit_status, c.exit_status);
  EXPECT_EQ(result.standard_output.rfind(c.standard_output, 0), 0u) << result.standard_output;
  if (c.standard_output.empty()) {
    EXPECT_EQ(result.standard_output, "");
  }
  EXPECT_EQ(result.standard_error.rfind(c.standard_error, 0), 0u) << result.standard_error;
  if (c.standard_error.empty()) {
    EXPECT_EQ(result.standard_error, "");
  }
  expect_files(node, before);
}
INSTANTIATE_TEST_SUITE_P(Check, Options, ::testing::ValuesIn(option_cases()), RowName());

}  // namespace
}  // namespace twincatch_test
