#pragma once
// The command tail: what follows the program's name, leading blanks skipped, a to z in capitals.

#include <optional>
#include <string>
#include <string_view>

#include "textio/run.h"

namespace textio {

// Keeps the command tail in `run`.
void keep_command_line(Run& run, int argc, char** argv);
std::string command_tail(const Run& run);

// Pure rule: `raw` is the arguments joined with single blanks.
std::string command_tail_from(std::string_view raw);

// An option written before the path as one word "<name><value>" (`name` ends with '='; its
// letters in either case): when the tail, leading blanks skipped, begins with `name`, the word
// up to the next blank is taken off, its value returned, and command_tail(run) is from then on what
// follows it. nullopt, and the tail left as it was, otherwise.
std::optional<std::string> take_leading_option(Run& run, std::string_view name);

// Pure rule: the value of such an option in `raw`, and what follows it.
struct LeadingOption {
  std::optional<std::string> value;
  std::string_view rest;
};
LeadingOption leading_option_from(std::string_view raw, std::string_view name);

// What a sysop types first to learn what a program is. Only as the whole tail (leading blanks
// skipped, written in lower case) is it a question; any other tail stays a path.
enum class CommandOption { none, help, version };
CommandOption command_option(const Run& run);
CommandOption command_option_from(std::string_view raw);

}  // namespace textio
