#pragma once
// The command tail: what follows the program's name, leading blanks skipped, a to z in capitals.

#include <string>
#include <string_view>

namespace textio {

void keep_command_line(int argc, char** argv);
std::string command_tail();

// Pure rule: `raw` is the arguments joined with single blanks.
std::string command_tail_from(std::string_view raw);

}  // namespace textio
