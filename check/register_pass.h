#pragma once
// The register's lines, in one read of numbers.dat with the door's reader: every finding about
// a line, and the first line of the keys another pass asks about.

#include <map>
#include <string>

#include "check/report.h"

namespace door::check {

// `first_lines` comes with the keys (12 characters, or a shorter whole line) whose first line
// is wanted, and goes back with that line as the door reads it; a key no line holds keeps "".
void check_register_lines(Report& report, std::map<std::string, std::string>& first_lines);

}  // namespace door::check
