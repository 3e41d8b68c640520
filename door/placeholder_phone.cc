#include "door/placeholder_phone.h"

#include <string>

namespace door {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The phone's digits are walked in place, with no copy: the checker asks this of every
// register line.
std::optional<std::string_view> placeholder_reason(std::string_view phone) {
  if (phone.empty()) return "is empty";
  int count = 0;
  char first = 0;
  char before = 0;
  bool all_one = true;
  bool rising = true;   // 1234567890 and its parts, what a form's example or a tester types
  bool falling = true;  // 9876543210 and its parts
  for (const char c : phone) {
    if (!is_digit(c)) continue;
    if (count++ == 0) {
      first = before = c;
      continue;
    }
    all_one = all_one && c == first;
    rising = rising && (before - '0' + 1) % 10 == c - '0';
    falling = falling && (before - '0' + 9) % 10 == c - '0';
    before = c;
    if (!all_one && !rising && !falling) return std::nullopt;  // most phones: at the second digit
  }
  if (count == 0) return "holds no digit";
  if (all_one) return "is all one digit";
  if (count >= kFewestPhoneDigits && (rising || falling)) return "is a run of consecutive digits";
  return std::nullopt;
}

}  // namespace door
