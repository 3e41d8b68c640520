#pragma once
// twincatch-import's whole job, behind its entry point: a host's accounts read, the register
// scanned as the door scans it, the plan shown and, with --write, its records appended under
// the door's own hold on the register.

#include <cstdio>
#include <string>
#include <vector>

#include "import/import_plan.h"
#include "import/user_base.h"
#include "textio/run.h"

namespace account_import {

inline constexpr int kDone = 0;
inline constexpr int kRefused = 2;  // a wrong command line, a user base or register it cannot use

// arguments: [--write] [--skip-deleted] KIND USERFILE, in the folder that holds numbers.dat.
// The report goes to `out`, refusals to `err`; the result is one of the exit statuses above.
int import_accounts(textio::Run& run, const std::vector<std::string>& arguments, std::FILE* out,
                    std::FILE* err);

// The two steps on the register, in the current folder, through the door's channels: every key
// as the door's scan reads the lines, with the first line of each; with `hold`, the register is
// kept from every other program from here until append_records has closed it (or
// textio::let_go_of_held_file), as the door keeps it from its scan to its new-user record.
RegisterKeys scan_register(textio::Run& run, bool hold);
// The door's new-user record for each account, in order, taking over the scan's hold.
void append_records(textio::Run& run, const std::vector<const Account*>& accounts);

}  // namespace account_import
