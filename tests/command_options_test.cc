// --help, -h and --version as the whole command tail are answered before the run: one line on
// standard output, exit status 0, no file touched (tests/hosts/sysop_build_test.sh checks the
// version against the project's). Any other tail is still the configuration file's path, as it
// always was.

#include "door/command_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/door_case.h"
#include "tests/support/door_texts.h"

namespace twincatch_test {
namespace {

#ifdef _WIN32
constexpr std::string_view kTextLineEnd = "\r\n";  // standard output in the C runtime's text mode
#else
constexpr std::string_view kTextLineEnd = "\n";
#endif

Files board(const std::string& configuration_name = "door.cfg") {
  return {{configuration_name, configuration("DOOR.SYS", "NOTICE.TXT", "LOCKOUT.TXT", "N")},
          {"DOOR.SYS", drop_file()},
          {"numbers.dat", ""}};
}

TEST(CommandOptions, AnsweredWithoutARun) {
  struct Case {
    std::vector<std::string> arguments;
    std::string_view line;
  } cases[] = {
      {{"--help"}, door::kUsageLine},
      {{"-h"}, door::kUsageLine},
      {{"--version"}, door::kVersionLine},
      {{"   --help"}, door::kUsageLine},        // leading blanks are skipped, as for a path
      {{"", "--version"}, door::kVersionLine},  // the empty argument's blank too
  };
  for (const Case& c : cases) {
    // The board would take a new-user record from a run: it must stay as it is.
    run_door_case({.name = c.arguments.back(),
                   .before = board(),
                   .output = std::string(c.line) + std::string(kTextLineEnd),
                   .changed = {},
                   .arguments = c.arguments});
  }
}

TEST(CommandOptions, AnyOtherTailIsTheConfigurationPath) {
  struct Case {
    std::vector<std::string> arguments;
    std::string configuration_name;  // the file the tail names, as it lies in the node
  } cases[] = {
      {{"./--help"}, "--help"}, {{"-hx"}, "-hx"},
      {{"--HELP"}, "--help"},  // upper case is no question: the tail is upper-cased anyway
      {{"-H"}, "-h"},           {{"--versions"}, "--versions"},
  };
  for (const Case& c : cases) {
    run_door_case({.name = c.arguments.front(),
                   .before = board(c.configuration_name),
                   .output = kBannerOutput + new_user_output("JANE ROE"),
                   .changed = {{"numbers.dat", new_user_record(Caller{})}},
                   .arguments = c.arguments});
  }
}

}  // namespace
}  // namespace twincatch_test
