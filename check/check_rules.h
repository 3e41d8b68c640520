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

// The form of a phone: each digit written 'n', every other character as it is ("nnn/nnn-nnnn").
std::string phone_form(std::string_view phone);

// The ten digits of a phone written with ten, or with eleven of which the first is a 1 (the
// long-distance prefix); nullopt for any other count.
std::optional<std::string> ten_digits(std::string_view phone);

// Ten digits written in `form`, which holds ten 'n's, or eleven with a leading 1 written first.
std::string written_in(std::string_view form, std::string_view digits);

// How an editor saved a file whose first line the door read as `first_line`: "UTF-8 with a
// byte-order mark", "UTF-16", or "" for plain bytes.
std::string_view encoding_of(std::string_view first_line);

// Each of `texts` quoted, joined by ", " and, before the last, " and ".
std::string quoted_list(const std::vector<std::string>& texts);

// The parts of a line that a host splitting at LF reads as lines; a last LF ends the last.
std::vector<std::string_view> parts_at_line_feeds(std::string_view line);

// The copy of the host's DOOR.SYS that a recipe's line starting twincatch-logon FROM TO CONFIG
// makes for the configuration named `configuration`: TO with the node number put in, when CONFIG
// names that configuration (by its last part, in any letter case; a node number written %#, %1
// to %9, $1 to $9 or ${1} to ${9}, as hosts and scripts pass it, stands for the configuration's
// digits there); nullopt for any other line, a comment or a line of another configuration.
std::optional<std::string> logon_copy_in_line(std::string_view line,
                                              std::string_view configuration);

}  // namespace door::check
