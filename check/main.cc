// twincatch-check CONFIG...: one line per finding on standard output, then a summary; exit 0
// when nothing is wrong, 1 when something is, 2 for a bad command line.

#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"

namespace {

constexpr int kNothingWrong = 0;
constexpr int kSomethingWrong = 1;
constexpr int kBadCommandLine = 2;

constexpr std::string_view kUsage =
    "usage: twincatch-check CONFIG...\n"
    "Checks each node's configuration, its drop file, notice file and lockout list, and the\n"
    "numbers.dat and caught.log of the current folder (run it in the folder the door runs in).\n";

void put(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> configurations(argv + 1, argv + argc);
  if (configurations.size() == 1 && (configurations[0] == "--help" || configurations[0] == "-h")) {
    put(stdout, kUsage);
    return kNothingWrong;
  }
  if (configurations.empty()) {
    put(stderr, kUsage);
    return kBadCommandLine;
  }
  try {
    const door::check::Tally tally =
        door::check::check_board(configurations, [](const door::check::Finding& finding) {
          put(stdout, door::check::finding_line(finding) + "\n");
        });
    put(stdout, door::check::summary_line(configurations.size(), tally) + "\n");
    std::fflush(stdout);
    return tally.problems > 0 ? kSomethingWrong : kNothingWrong;
  } catch (const std::bad_alloc&) {
    put(stderr,
        "twincatch-check: out of memory (the register's index needs about 37 bytes "
        "a line)\n");
    return kSomethingWrong;
  }
}
