#pragma once
// The door's small operations on text values.

#include <string>
#include <string_view>

#include "textio/failure.h"

namespace textio {

// The first `count` characters, or the whole text when it is shorter; the view form points into
// `text`, for a comparison made at once. Always inline, even in a debug build: the register scan
// takes one per line, and a failure then reports the very call that made it, since fail() is
// called from the caller's own code.
[[gnu::always_inline]] inline std::string_view first_chars_view(std::string_view text, long count) {
  if (count < 0) [[unlikely]] {
    fail(kIllegalFunctionCall);
  }
  return text.substr(0, static_cast<std::size_t>(count));
}
[[gnu::always_inline]] inline std::string first_chars(std::string_view text, long count) {
  return std::string(first_chars_view(text, count));
}

// Same length, same bytes in the same order. A plain loop, inline: the register scan compares a
// short key on every line, where a library call costs more than the compare.
inline bool text_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}
std::string char_of_code(int code);
std::string repeated_char(long count, std::string_view text);

}  // namespace textio
