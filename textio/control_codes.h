#pragma once
// The control codes of DOS text and its line end: one definition for the whole door.

#include <string_view>

namespace textio {

inline constexpr char kNul = 0;
inline constexpr char kBell = 7;
inline constexpr char kTab = 9;
inline constexpr char kLineFeed = 10;
inline constexpr char kCarriageReturn = 13;
inline constexpr char kEndOfData = 26;  // Ctrl-Z: a disk file's data ends at the first one
inline constexpr char kBlank = 32;

inline constexpr std::string_view kLineEnd = "\r\n";

}  // namespace textio
