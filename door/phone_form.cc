/*
 * Gathers a phone's digits and regroups them, handing the phone back unchanged whenever it doesn't
 * fit the pattern.
 */
#include "door/phone_form.h"

#include "textio/ascii_case.h"

namespace door {

namespace {

constexpr std::string_view kSeparators = " ()-./+";
constexpr std::size_t kNationalDigits = 10;
constexpr char kCountryCode = '1';  // the North American numbering plan's

}  // namespace

std::optional<PhoneForm> phone_form_named(std::string_view name) {
  if (textio::same_but_ascii_case(name, kDashedFormName)) return PhoneForm::dashed;
  return std::nullopt;
}

std::string in_phone_form(std::string_view phone, PhoneForm form) {
  if (form == PhoneForm::as_written) return std::string(phone);
  std::string digits;
  for (const char c : phone) {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (kSeparators.find(c) == std::string_view::npos) {
      // One other character, such as the "x" of an extension, leaves the whole phone as written.
      return std::string(phone);
    }
  }
  // Must precede the length test: "1-214-555-0134" gives eleven digits, and ten once the 1 is
  // gone.
  if (digits.size() == kNationalDigits + 1 && digits[0] == kCountryCode) digits.erase(0, 1);
  if (digits.size() != kNationalDigits) return std::string(phone);
  return digits.substr(0, 3) + '-' + digits.substr(3, 3) + '-' + digits.substr(6);
}

}  // namespace door
