#pragma once
// The door's small operations on text values.

#include <string>
#include <string_view>

namespace textio {

std::string first_chars(std::string_view text, long count);
bool text_equal(std::string_view a, std::string_view b);
std::string char_of_code(int code);
std::string repeated_char(long count, std::string_view text);

}  // namespace textio
