#pragma once
// twincatch-check: the board as the door sees it from the current folder, read with the door's
// own reader, name resolution and configuration and drop-file rules, and the door itself run
// over each node's files with its writes kept in memory. Nothing is written or created.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "door/phone_form.h"

namespace door::check {

enum class Kind {
  problem,  // the door fails, or does not do what a sysop set it up for
  hint,     // worth a look, but the door works as set up
  verdict,  // what the door does now for the caller in the drop file
};

struct Finding {
  std::string where;    // "node1.cfg", "node1.cfg: DOOR.SYS:12", "numbers.dat:17"
  std::string problem;  // what is wrong, and what the door does with it
  std::string action;   // what to do; may be empty for a verdict
  Kind kind = Kind::problem;
};

struct Tally {
  std::size_t problems = 0;
  std::size_t hints = 0;
  std::size_t runs_failed = 0;  // verdicts of a door that stops with a failure
};

// Each finding as it is made: a register of 10^7 lines is never held in findings.
using FindingSink = std::function<void(const Finding&)>;

struct CheckOptions {
  std::vector<std::string> configurations;       // one per node, as on the door's command line
  std::optional<std::string> drop_file;          // read in place of each configuration's entry 1
  PhoneForm phone_form = PhoneForm::as_written;  // the door's --phone-form
};

// The register and CAUGHT.LOG of the current folder once, then each configuration, then what
// configurations share.
Tally check_board(const CheckOptions& options, const FindingSink& sink);

// "<where>: <problem> -- <action>", with "hint: " before the problem of a hint and
// "the door now: " before a verdict.
std::string finding_line(const Finding& finding);

// The last line of the output: how many configurations, problems and hints; `as_root` says
// that access was judged as root.
std::string summary_line(std::size_t configurations, const Tally& tally, bool as_root);

}  // namespace door::check
