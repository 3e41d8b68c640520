#pragma once
// Code page 437, the PC display's character set: how each cell code is sent to a terminal so
// that it shows as a glyph and never acts as a control.

#include <cstdint>
#include <string_view>

namespace textio {

// The UTF-8 bytes of the glyph of `code` (code 0, a blank cell, as a space).
std::string_view cp437_utf8(std::uint8_t code);

// The byte sent for `code` to a terminal that is not in UTF-8: the code itself where no
// terminal takes it for a control, a visible look-alike for 0 to 31, 127 and 128 to 159.
char cp437_byte(std::uint8_t code);

}  // namespace textio
