#pragma once
// Phones that no caller has: what a host or a form writes when nobody typed one. The checker
// flags them in the register, and twincatch-import never writes them there.

#include <optional>
#include <string_view>

namespace door {

// Fewer digits than this are no phone number of any plan.
inline constexpr int kFewestPhoneDigits = 7;

// Why `phone` looks like no caller's own number ("is empty", "is all one digit", ...), or
// nullopt for a phone that may be real.
std::optional<std::string_view> placeholder_reason(std::string_view phone);

}  // namespace door
