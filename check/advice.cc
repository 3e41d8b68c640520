#include "check/advice.h"

namespace door::check {

std::string create_empty_file(std::string_view name) {
  if constexpr (kSystem == System::windows) return "type nul >> " + std::string(name);
  return "touch " + std::string(name);
}

}  // namespace door::check
