/*
 * Checks how program arguments become one command tail, and when a tail asks for help or the
 * version instead of naming a path. The tail's rules are tried on plain strings through
 * command_tail_from, then on an argument array through keep_command_line, which stores in the run
 * what command_tail gives back. command_option_from takes the raw text, since its answer depends
 * on the case that the finished tail has lost.
 */
#include "textio/command_line.h"

#include <gtest/gtest.h>

namespace textio {
namespace {

TEST(CommandTail, SkipsBlanksCapitalisesAndStopsAtCrOrNul) {
  struct Case {
    // A std::string rather than a char pointer, so that a row can hold a NUL: the row with length
    // 9 carries all of door, NUL and .cfg, and its tail must stop after DOOR.
    std::string raw;
    std::string tail;
  } cases[] = {
      {"   c:\\bbs\\door.cfg", "C:\\BBS\\DOOR.CFG"},
      {"door.cfg  ", "DOOR.CFG  "},
      {"", ""},
      {"    ", ""},
      {"/bbs/door.cfg", "/BBS/DOOR.CFG"},
      {"\tdoor.cfg", "\tDOOR.CFG"},  // only blanks are skipped
      {"a b\tc", "A B\tC"},
      {"door.cfg\rrest", "DOOR.CFG"},
      {std::string("door\0.cfg", 9), "DOOR"},
      {"Z@[`{\xe4z", "Z@[`{\xe4Z"},  // only a to z change
  };
  for (const Case& c : cases) EXPECT_EQ(command_tail_from(c.raw), c.tail) << c.raw;
}

TEST(CommandTail, ArgumentsAreJoinedWithSingleBlanks) {
  textio::Run run(host::system_host());
  struct Case {
    std::vector<std::string> args;
    std::string tail;
  } cases[] = {
      {{"twincatch"}, ""},
      {{"twincatch", "/bbs/door.cfg"}, "/BBS/DOOR.CFG"},
      {{"twincatch", "my", "door.cfg"}, "MY DOOR.CFG"},
      {{"twincatch", "", "door.cfg"}, "DOOR.CFG"},  // the empty argument's blank is skipped
      {{"twincatch", "door.cfg", ""}, "DOOR.CFG "},
      {{"twincatch", "  door.cfg"}, "DOOR.CFG"},
  };
  for (Case& c : cases) {
    std::vector<char*> argv;
    // The pointers go into the row's own strings, which must stay unmoved until the call is over.
    // The row is not const because argv needs char* elements.
    for (std::string& arg : c.args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // The count leaves out the closing null pointer, as argc does in main. All rows share one run,
    // so each call must replace the tail kept before it.
    keep_command_line(run, static_cast<int>(c.args.size()), argv.data());
    EXPECT_EQ(command_tail(run), c.tail);
  }
  // A count of zero has not even a program name. The tail must become empty, although the last row
  // left DOOR.CFG in the same run.
  keep_command_line(run, 0, nullptr);
  EXPECT_EQ(command_tail(run), "");
}

// Leading blanks are dropped before the comparison but trailing ones are kept, so a tail of two
// blanks and --version is a question while --help with a blank behind it is not.
TEST(CommandOption, OnlyTheWholeTailInLowerCaseIsAQuestion) {
  struct Case {
    std::string raw;
    CommandOption option;
  } cases[] = {
      {"--help", CommandOption::help},
      {"-h", CommandOption::help},
      {"--version", CommandOption::version},
      {"  --version", CommandOption::version},
      {"", CommandOption::none},
      {"   ", CommandOption::none},
      {"--HELP", CommandOption::none},
      {"-H", CommandOption::none},
      {"--help ", CommandOption::none},  // a trailing blank belongs to a path
      {"--help door.cfg", CommandOption::none},
      {"door.cfg --help", CommandOption::none},
      {"\t--help", CommandOption::none},
      {"-help", CommandOption::none},
      {"--versions", CommandOption::none},
  };
  for (const Case& c : cases) EXPECT_EQ(command_option_from(c.raw), c.option) << c.raw;
}

}  // namespace
}  // namespace textio
