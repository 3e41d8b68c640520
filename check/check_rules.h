#pragma once
// Pure rules of twincatch-check: what makes a phone look like a placeholder, the digits a
// register line's phone is written with, and how text from the files is shown in a finding.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/placeholder_phone.h"  // placeholder_reason, which twincatch-import shares

namespace door::check {

// The phone that `line` begins with: its leading run of digits, blanks and "()-./+", without
// the blanks at its end.
std::string_view leading_phone(std::string_view line);

// The digits of leading_phone(line) as one number with a leading 1 so that leading zeros count;
// nullopt when that run holds fewer than 7 or more than 18 digits.
std::optional<std::uint64_t> phone_digits(std::string_view line);

// `text` in double quotes, with every byte below 32, 127 and above, '"' and '\' written as
// \xNN or \" and \\: a finding shows caller text but never hands a terminal a control code.
std::string quoted(std::string_view text);

// As quoted, without the quotes and with '"' and '\' as they are: a name or a path.
std::string printable(std::string_view text);

// How a file's line ends read, from the lines the door's reader gave: `lines` lines holding
// `line_feeds` LFs between them. Empty when every line ends with CR LF (or CR); otherwise
// e.g. "its lines end with LF alone, which the door reads as one line".
std::string line_end_problem(long lines, long line_feeds);

// Each of `texts` quoted, joined by ", " and, before the last, " and ".
std::string quoted_list(const std::vector<std::string>& texts);

// The parts of a line that a host splitting at LF reads as lines; a last LF ends the last.
std::vector<std::string_view> parts_at_line_feeds(std::string_view line);

}  // namespace door::check
