#pragma once
// twincatch-import's whole job, behind its entry point: a host's accounts read, the register
// scanned as the door scans it, the plan shown and, with --write, its records appended under
// the door's own hold on the register.

#include <cstdio>
#include <string>
#include <vector>

namespace account_import {

inline constexpr int kDone = 0;
inline constexpr int kRefused = 2;  // a wrong command line, a user base or register it cannot use

// arguments: [--write] [--skip-deleted] KIND USERFILE, in the folder that holds numbers.dat.
// The report goes to `out`, refusals to `err`; the result is one of the exit statuses above.
int import_accounts(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace account_import
