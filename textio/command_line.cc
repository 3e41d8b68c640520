#include "textio/command_line.h"

#include "textio/host/host.h"

namespace textio {

namespace {

// What follows the program's name, as the host gave it, before the tail's own rules apply.
std::string g_raw_tail;

}  // namespace

void keep_command_line(int argc, char** argv) { g_raw_tail = host::command_tail_bytes(argc, argv); }

std::string command_tail() { return command_tail_from(g_raw_tail); }

CommandOption command_option() { return command_option_from(g_raw_tail); }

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
    char c = raw[i];
    if (c == '\r' || c == '\0') break;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    tail += c;
  }
  return tail;
}

}  // namespace textio
