#pragma once
// The caller's DOOR.SYS: 52 lines, of which the user name, city, home phone and alias are used.

#include <string>
#include <string_view>

#include "textio/failure.h"
#include "textio/run.h"

namespace door {

// The caller's values, exactly as the host wrote them: nothing trimmed, nothing checked.
struct Caller {
  std::string user_name;                  // line 10
  std::string city;                       // line 11
  std::string home_phone;                 // line 12
  std::string alias;                      // line 36
  textio::FailureContext drop_file = {};  // where they came from, for a failure about them
};

// Opens `path` for reading, reads exactly 52 lines, closes it.
Caller read_drop_file(textio::Run& run, std::string_view path);

}  // namespace door
