// twincatch-import [--write] [--skip-deleted] KIND USERFILE
//
// Reads a running board's accounts from its host's user base (KIND synchronet: data/user/user.tab;
// wwiv: data/user.lst) and shows, for the register numbers.dat of the current folder, the record
// it would add for each phone not yet on file, each account it skips and why, and the accounts
// that already share a phone. With --write it appends those records, holding the register as
// the door does, so that nodes running the door meanwhile are safe.
//
// Exit status: 0 when done, 2 on a wrong command line or a file that cannot be used (nothing is
// then written).

#include <cstdio>
#include <string>
#include <vector>

#include "import/import.h"
#include "textio/program.h"
#include "textio/run.h"

int main(int argc, char** argv) {
  return textio::run_program("twincatch-import", account_import::kRefused, [&] {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    textio::Run run(textio::host::system_host());
    const int status = account_import::import_accounts(run, arguments, stdout, stderr);
    return std::fflush(stdout) == 0 ? status : account_import::kRefused;
  });
}
