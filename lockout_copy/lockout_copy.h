#pragma once
// twincatch-lockout-copy's whole job, behind its entry point: the door's lockout list copied
// into a host's name filter, plain names only, the others held in a review file.

#include <ostream>
#include <string>
#include <vector>

namespace lockout_copy {

inline constexpr int kAllCopied = 0;
inline constexpr int kSomeHeld = 1;
inline constexpr int kRefused = 2;

// arguments: [--verbose] LOCKOUT FILTER [REVIEW], or --help or --version alone. Messages go to
// `out` (the answers, the summary that --verbose asks for) and `err` (held names, refusals);
// the result is one of the exit statuses above.
int copy_lockout_list(const std::vector<std::string>& arguments, std::ostream& out,
                      std::ostream& err);

}  // namespace lockout_copy
