// twincatch-lockout-copy [--verbose] LOCKOUT FILTER [REVIEW]
//
// Copies the names on the door's lockout list LOCKOUT (two lines per lockout: the user name,
// then the alias) into a host's name filter FILTER, but only names that the filter reads as
// that one name; the others go to REVIEW (LOCKOUT.review unless given) and are named on
// standard error. Names already in FILTER or REVIEW, in any letter case, are not written
// again, and only a held name is said unless --verbose asks for the summary, so it can run
// from cron or a scheduled task.
//
// Exit status: 0 when every new name was copied (and for --help and --version), 1 when a new
// name was held for review, 2 on wrong arguments or a file that cannot be read or written.

#include <iostream>
#include <string>
#include <vector>

#include "lockout_copy/lockout_copy.h"
#include "textio/program.h"

int main(int argc, char** argv) {
  return textio::run_program("twincatch-lockout-copy", lockout_copy::kRefused, [&] {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const int status = lockout_copy::copy_lockout_list(arguments, std::cout, std::cerr);
    std::cout.flush();
    return std::cout ? status : lockout_copy::kRefused;
  });
}
