// twincatch-check [--user NAME] [--drop FILE] CONFIG...: one line per finding on standard
// output, then a summary; exit 0 when nothing is wrong, 1 when something is, 2 for a bad
// command line.

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "textio/name_place.h"
#include "textio/program.h"

namespace {

constexpr int kNothingWrong = 0;
constexpr int kSomethingWrong = 1;
constexpr int kBadCommandLine = 2;

constexpr std::string_view kUsage =
    "usage: twincatch-check [--user NAME] [--drop FILE] CONFIG...\n"
    "Checks each node's configuration, its drop file, notice file and lockout list, and the\n"
    "numbers.dat and caught.log of the current folder (run it in the folder the door runs in),\n"
    "and says what the door would do now for the caller in the drop file, without writing.\n"
    "  --user NAME  judge access as the user the door runs as (POSIX, run as root)\n"
    "  --drop FILE  the caller's DOOR.SYS, for a host that writes it only during a call\n";

void put(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

int bad_command_line(std::string_view why) {
  put(stderr, "twincatch-check: " + std::string(why) + "\n");
  put(stderr, kUsage);
  return kBadCommandLine;
}

int check_main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    put(stdout, kUsage);
    return kNothingWrong;
  }
  door::check::CheckOptions options;
  std::optional<std::string> user;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--user" || argument == "--drop") {
      if (i + 1 == arguments.size()) return bad_command_line(argument + " needs a value");
      (argument == "--user" ? user : options.drop_file) = arguments[++i];
      continue;
    }
    options.configurations.push_back(argument);
  }
  if (options.configurations.empty()) {
    put(stderr, kUsage);
    return kBadCommandLine;
  }
  if (user) {
    switch (textio::act_as_user(*user)) {
      case textio::ActAs::done:
        break;
      case textio::ActAs::no_such_user:
        return bad_command_line("no user " + *user);
      case textio::ActAs::not_permitted:
        return bad_command_line("only root can check as another user");
      case textio::ActAs::not_on_this_system:
        return bad_command_line("--user is for POSIX systems: run the check as that user");
    }
  }
  const bool as_root = !user && textio::acting_as_administrator();
  try {
    const door::check::Tally tally =
        door::check::check_board(options, [](const door::check::Finding& finding) {
          put(stdout, door::check::finding_line(finding) + "\n");
        });
    put(stdout, door::check::summary_line(options.configurations.size(), tally, as_root) + "\n");
    std::fflush(stdout);
    return tally.problems + tally.runs_failed > 0 ? kSomethingWrong : kNothingWrong;
  } catch (const std::bad_alloc&) {
    put(stderr,
        "twincatch-check: out of memory (the register's index needs about 14 bytes "
        "a line)\n");
    return kSomethingWrong;
  }
}

}  // namespace

int main(int argc, char** argv) {
  return textio::run_program("twincatch-check", kSomethingWrong,
                             [&] { return check_main(argc, argv); });
}
