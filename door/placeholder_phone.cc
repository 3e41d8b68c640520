#include "door/placeholder_phone.h"

#include <string>

namespace door {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string digits_of(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (is_digit(c)) digits += c;
  }
  return digits;
}

// 1234567890 and 9876543210 and their parts: what a form's example or a tester types.
bool is_digit_sequence(std::string_view digits) {
  if (digits.size() < static_cast<std::size_t>(kFewestPhoneDigits)) return false;
  for (int step : {1, -1}) {
    bool sequence = true;
    for (std::size_t i = 1; i < digits.size() && sequence; ++i) {
      sequence = (digits[i - 1] - '0' + step + 10) % 10 == digits[i] - '0';
    }
    if (sequence) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string_view> placeholder_reason(std::string_view phone) {
  if (phone.empty()) return "is empty";
  const std::string digits = digits_of(phone);
  if (digits.empty()) return "holds no digit";
  if (digits.find_first_not_of(digits[0]) == std::string::npos) return "is all one digit";
  if (is_digit_sequence(digits)) return "is a run of consecutive digits";
  return std::nullopt;
}

}  // namespace door
