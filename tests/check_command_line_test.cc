// twincatch-check's command line: what each one asks for, and the usage of each system, which
// names only that system's options.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/command_line.h"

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

}  // namespace
}  // namespace twincatch_test
