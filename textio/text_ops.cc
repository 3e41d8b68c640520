/*
 * Makes strings from a character code or a repeated first character, passing unusable arguments to
 * fail.
 */
#include "textio/text_ops.h"

#include "textio/failure.h"

namespace textio {

[[gnu::noinline]] std::string char_of_code(int code) {
  TEXTIO_CALL_SITE;
  if (code < 0 || code > 255) fail(kIllegalFunctionCall);
  return std::string(1, static_cast<char>(code));
}

// Empty text is refused even for count 0; other text then gives an empty string.
[[gnu::noinline]] std::string repeated_char(long count, std::string_view text) {
  TEXTIO_CALL_SITE;
  if (count < 0 || text.empty()) fail(kIllegalFunctionCall);
  return std::string(static_cast<std::size_t>(count), text.front());
}

}  // namespace textio
