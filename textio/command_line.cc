/*
 * Keeps one raw string in the run and works out the tail and the options from it at every call, so
 * no derived copy can go stale. keep_command_line has to run first. take_leading_option shortens
 * that same string, so later readings see what is left.
 */
#include "textio/command_line.h"

#include <algorithm>

#include "textio/ascii_case.h"
#include "textio/host/host.h"

namespace textio {

void keep_command_line(Run& run, int argc, char** argv) {
  run.raw_command_tail() = host::command_tail_bytes(argc, argv);
}

std::string command_tail(const Run& run) { return command_tail_from(run.raw_command_tail()); }

CommandOption command_option(const Run& run) { return command_option_from(run.raw_command_tail()); }

std::optional<std::string> take_leading_option(Run& run, std::string_view name) {
  std::string& raw = run.raw_command_tail();
  const LeadingOption option = leading_option_from(raw, name);
  if (!option.value) return std::nullopt;
  // The new string is built before the assignment, which matters because option.rest is a view
  // into raw itself.
  raw = std::string(option.rest);
  return option.value;
}

LeadingOption leading_option_from(std::string_view raw, std::string_view name) {
  const std::size_t start = raw.find_first_not_of(' ');
  if (start == std::string_view::npos ||
      !same_but_ascii_case(raw.substr(start, name.size()), name)) {
    return {{}, raw};
  }
  const std::size_t value_start = start + name.size();
  // For " log=a b" and the name "log=", start is 1, value_start 5 and end 6: the value is "a" and
  // the rest " b". With no later blank, min turns npos into the end of the text.
  const std::size_t end = std::min(raw.find(' ', value_start), raw.size());
  return {std::string(raw.substr(value_start, end - value_start)), raw.substr(end)};
}

CommandOption command_option_from(std::string_view raw) {
  const std::size_t start = raw.find_first_not_of(' ');
  const std::string_view asked = start == std::string_view::npos ? "" : raw.substr(start);
  if (asked == "--help" || asked == "-h") return CommandOption::help;
  if (asked == "--version") return CommandOption::version;
  return CommandOption::none;
}

std::string command_tail_from(std::string_view raw) {
  std::size_t i = 0;
  while (i < raw.size() && raw[i] == ' ') ++i;  // blanks only: a TAB is part of the name
  std::string tail;
  for (; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\r' || c == '\0') break;
    tail += ascii_upper(c);
  }
  return tail;
}

}  // namespace textio
