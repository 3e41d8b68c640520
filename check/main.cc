// twincatch-check [--user NAME] [--drop FILE] CONFIG...: one line per finding on standard
// output, then a summary; exit 0 when nothing is wrong, 1 when something is, 2 for a bad
// command line (check/command_line.h).

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "check/command_line.h"
#include "check/name_checks.h"
#include "textio/program.h"

namespace {

constexpr int kNothingWrong = 0;
constexpr int kSomethingWrong = 1;
constexpr int kBadCommandLine = 2;

// The length goes along with the text, since a string_view need not end in a NUL.
void put(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

// The reason and the usage go to standard error, which keeps them out of the findings on standard
// output. The status is returned for check_main to pass on; nothing exits here.
int bad_command_line(std::string_view why) {
  put(stderr, "twincatch-check: " + std::string(why) + "\n");
  put(stderr, door::check::usage_text(door::check::kSystem));
  return kBadCommandLine;
}

int check_main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // With no arguments the usage is an error, with status 2; asked for by help, the same text goes
  // to standard output with status 0.
  if (arguments.empty()) {
    put(stderr, door::check::usage_text(door::check::kSystem));
    return kBadCommandLine;
  }
  const door::check::CommandLine command =
      door::check::read_command_line(arguments, door::check::kSystem);
  switch (command.asked) {
    case door::check::Asked::help:
      put(stdout, door::check::usage_text(door::check::kSystem));
      return kNothingWrong;
    case door::check::Asked::version:
      put(stdout, door::check::version_line() + "\n");
      return kNothingWrong;
    case door::check::Asked::bad:
      return bad_command_line(command.why);
    case door::check::Asked::check:
      break;
  }
  const door::check::CheckOptions& options = command.options;
  const std::optional<std::string>& user = command.user;
  // The user is switched before check_board runs, so that access is judged with that user's
  // rights. Each refusal ends with status 2 before any finding is printed.
  if (user) {
    switch (door::check::act_as_user(*user)) {
      case door::check::ActAs::done:
        break;
      case door::check::ActAs::no_such_user:
        return bad_command_line("no user " + *user);
      case door::check::ActAs::not_permitted:
        return bad_command_line("only root can check as another user");
      case door::check::ActAs::not_on_this_system:
        return bad_command_line("--user is for POSIX systems: run the check as that user");
    }
  }
  // False whenever --user was given, even if it names an administrator.
  const bool as_root = !user && door::check::acting_as_administrator();
  try {
    const door::check::Tally tally =
        door::check::check_board(options, [](const door::check::Finding& finding) {
          // Written as each finding arrives, so those made before memory runs out are still put
          // out.
          put(stdout, door::check::finding_line(finding) + "\n");
        });
    put(stdout, door::check::summary_line(options.configurations.size(), tally, as_root) + "\n");
    std::fflush(stdout);
    // Failed runs count by themselves: 0 problems and 1 failed run give status 1.
    return tally.problems + tally.runs_failed > 0 ? kSomethingWrong : kNothingWrong;
  } catch (const std::bad_alloc&) {
    // A check cut short must not end with status 0, whatever it had found.
    put(stderr,
        "twincatch-check: out of memory (the register's index needs about 11 bytes "
        "a line)\n");
    return kSomethingWrong;
  }
}

}  // namespace

int main(int argc, char** argv) {
  return textio::run_program("twincatch-check", kSomethingWrong,
                             [&] { return check_main(argc, argv); });
}
