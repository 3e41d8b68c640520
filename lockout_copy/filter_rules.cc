/*
 * Holds the line rules of two name filters as functions on strings; nothing here opens a file.
 * filter_for picks the rule set from the path, and held_because and insertion_line then branch on
 * that choice. An empty result from held_because means that no rule objects to the name; otherwise
 * the text lists each reason found. already_listed and visible work alike for both filters.
 */
#include "lockout_copy/filter_rules.h"

#include <algorithm>
#include <filesystem>

#include "door/name_patterns.h"
#include "textio/ascii_case.h"

namespace lockout_copy {

namespace {
constexpr std::string_view kBlanks = " \t";

// Held: a control byte would act in the file (a TAB ends a name.can pattern). Bytes 128 to 159
// are code page 437 letters in a name, but C1 controls on a terminal, so only shown escaped.
bool is_control(unsigned char c) { return c < 32 || c == 127; }
bool acts_on_terminal(unsigned char c) { return is_control(c) || (c >= 128 && c < 160); }

void add(std::string& reasons, std::string_view reason) {
  if (!reasons.empty()) reasons += "; ";
  reasons += reason;
}

bool holds_control(std::string_view name) {
  return std::any_of(name.begin(), name.end(),
                     [](char c) { return is_control(static_cast<unsigned char>(c)); });
}

// The text starts with what door::describe gives for the name's patterns, and the checks here add
// to it, so one name can carry several reasons.
std::string name_can_reasons(std::string_view name) {
  std::string reasons = door::describe(door::name_patterns(name));
  if (name.find('\\') != std::string_view::npos)
    add(reasons, "holds a backslash (read as an escape)");
  if (holds_control(name)) add(reasons, "holds a control character");
  return reasons;
}

// trashcan.txt reads a '*' only at the very ends of a line, blanks included: "*foo*" contains,
// "foo*" begins with, "*foo" ends with; a '*' anywhere else, or alone, matches no name.
std::string trashcan_reasons(std::string_view name) {
  std::string reasons;
  // The size test keeps a lone "*" from counting as both ends; it falls to the inner check below,
  // which reports it as matching no name.
  const bool leading = name.size() > 1 && name.front() == '*';
  const bool trailing = name.size() > 1 && name.back() == '*';
  if (leading && trailing) {
    add(reasons, "begins and ends with '*' (read by WWIV as \"contains\")");
  } else if (leading) {
    add(reasons, "begins with '*' (read by WWIV as \"ends with\")");
  } else if (trailing) {
    add(reasons, "ends with '*' (read by WWIV as \"begins with\")");
  }
  // The stars already reported at the ends are cut off before the search. "*a*b" leaves "a*b" and
  // gets a second reason, while "**" leaves nothing and gets only the first.
  const std::size_t inner_from = leading ? 1 : 0;
  const std::size_t inner_to = trailing ? name.size() - 1 : name.size();
  if (inner_to > inner_from &&
      name.substr(inner_from, inner_to - inner_from).find('*') != std::string_view::npos) {
    add(reasons,
        "holds a '*' that is not at an end, or alone (WWIV then matches no name with it, so the "
        "line would not refuse this caller)");
  }
  if (holds_control(name)) add(reasons, "holds a control character");
  return reasons;
}
}  // namespace

Filter filter_for(std::string_view path) {
  const std::string name = std::filesystem::path(path).filename().string();
  return textio::same_but_ascii_case(name, "trashcan.txt") ? Filter::trashcan : Filter::name_can;
}

std::string held_because(Filter filter, std::string_view name) {
  return filter == Filter::trashcan ? trashcan_reasons(name) : name_can_reasons(name);
}

std::size_t insertion_line(Filter filter, const std::vector<std::string>& lines) {
  if (filter == Filter::trashcan) return lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A blank line gives npos, which has to be ruled out before the index is used. For the lines
    // "GUEST", "  !SYSOP", "X" the result is 1, so a new name lands between the first two.
    const std::size_t first = lines[i].find_first_not_of(kBlanks);
    if (first != std::string::npos && lines[i][first] == '!') return i;
  }
  return lines.size();
}

bool already_listed(const std::vector<std::string>& lines, std::string_view name) {
  // Whole lines are compared as they stand, without trimming or reading patterns, so "GUEST*" does
  // not count as listing "guest".
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    return textio::same_but_ascii_case(line, name);
  });
}

std::string visible(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (char c : name) {
    // A plain char may be signed, which would make codes above 127 negative and spoil both the
    // range test and the index into kHex. Byte 155 becomes \x9B: 155 >> 4 is 9 and 155 & 15 is 11.
    // A backslash in the name is not escaped, so the result is for display and cannot be turned
    // back into the name.
    const auto code = static_cast<unsigned char>(c);
    if (acts_on_terminal(code)) {
      shown += "\\x";
      shown += kHex[code >> 4];
      shown += kHex[code & 15];
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace lockout_copy
