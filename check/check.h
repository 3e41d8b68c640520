#pragma once
// twincatch-check: the board as the door sees it from the current folder, read with the door's
// own reader, name resolution and configuration and drop-file rules. Reads only: nothing is
// written or created, and no file is locked against the doors of running nodes.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace door::check {

struct Finding {
  std::string where;    // "node1.cfg", "node1.cfg: DOOR.SYS:12", "numbers.dat:17"
  std::string problem;  // what is wrong, and what the door does with it
  std::string action;   // what to do
  bool hint = false;    // worth a look, but the door works as set up
};

struct Tally {
  std::size_t problems = 0;
  std::size_t hints = 0;
};

// Each finding as it is made: a register of 10^7 lines is never held in findings.
using FindingSink = std::function<void(const Finding&)>;

// One configuration per node, as given on the command line; the register and CAUGHT.LOG of the
// current folder once. Findings in a stable order: the folder's files, then each configuration,
// then what configurations share.
Tally check_board(const std::vector<std::string>& configuration_names, const FindingSink& sink);

// "<where>: <problem> -- <action>", with "hint: " before the problem of a hint.
std::string finding_line(const Finding& finding);

// The last line of the output: how many configurations, problems and hints.
std::string summary_line(std::size_t configurations, const Tally& tally);

}  // namespace door::check
