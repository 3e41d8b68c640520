#include "textio/command_line.h"

namespace textio {
void keep_command_line(int, char**) {}
std::string command_tail() { return {}; }
std::string command_tail_from(std::string_view) { return {}; }
}  // namespace textio
