#pragma once
// The command tail: what follows the program's name, leading blanks skipped, a to z in capitals.

#include <string>
#include <string_view>

namespace textio {

// Keeps the command tail in the current run (textio/run.h).
void keep_command_line(int argc, char** argv);
std::string command_tail();

// Pure rule: `raw` is the arguments joined with single blanks.
std::string command_tail_from(std::string_view raw);

// What a sysop types first to learn what a program is. Only as the whole tail (leading blanks
// skipped, written in lower case) is it a question; any other tail stays a path.
enum class CommandOption { none, help, version };
CommandOption command_option();
CommandOption command_option_from(std::string_view raw);

}  // namespace textio
