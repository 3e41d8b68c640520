#pragma once
// twincatch-check's command line, read without touching a file: what it asks for, and the usage
// text of the system the checker runs on, which lists only that system's options.

#include <optional>
#include <string>
#include <vector>

#include "check/advice.h"
#include "check/check.h"

namespace door::check {

enum class Asked { check, help, version, bad };

struct CommandLine {
  Asked asked = Asked::check;
  CheckOptions options;
  std::optional<std::string> user;  // --user NAME, POSIX only
  std::string why;                  // for Asked::bad: what is wrong, shown before the usage
};

// The arguments after the program's name. "--" ends the options: a configuration whose name
// begins with "-" follows it.
CommandLine read_command_line(const std::vector<std::string>& arguments, System system);

// The usage line and the options of `system`.
std::string usage_text(System system);

// "twincatch-check 1.0.0"
std::string version_line();

}  // namespace door::check
