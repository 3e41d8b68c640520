#pragma once
// The configuration file: its first seven fields, of which entries 1, 2, 3 and 5 are used.

#include <string>
#include <string_view>

#include "textio/run.h"

namespace door {

struct Configuration {
  std::string drop_file_path;     // entry 1
  std::string notice_file_path;   // entry 2
  std::string lockout_list_path;  // entry 3
  std::string lockout_flag;       // entry 5
};

// Opens `path` shared for reading, reads seven fields, closes it.
Configuration read_configuration(textio::Run& run, std::string_view path);

// Lockout mode is on for a flag of exactly "Y" or "y".
bool lockout_mode_on(const Configuration& configuration);

}  // namespace door
