#pragma once
// The phone form a sysop can ask for, for a host that lets callers type their phone freely:
// "(214)5550134", "214 555 0134" and "2145550134" are all 214-555-0134, the form a host with a
// fixed format writes, so a second account typed another way is still caught. Pure.

#include <optional>
#include <string>
#include <string_view>

namespace door {

enum class PhoneForm {
  as_written,  // the drop file's phone as it is: the door's own way
  dashed,      // nnn-nnn-nnnn
};

// The option that asks for it, before the configuration path: --phone-form=nnn-nnn-nnnn.
inline constexpr std::string_view kPhoneFormOption = "--phone-form=";
inline constexpr std::string_view kDashedFormName = "nnn-nnn-nnnn";

// The form an option's value names (letters in either case), or nullopt for no known form.
std::optional<PhoneForm> phone_form_named(std::string_view name);

// `phone` in `form`. Dashed: a phone of exactly 10 digits, or 11 beginning with 1, and
// otherwise only blanks and "()-./+", is written nnn-nnn-nnnn with its last 10 digits; any other
// phone stays as it is.
std::string in_phone_form(std::string_view phone, PhoneForm form);

}  // namespace door
