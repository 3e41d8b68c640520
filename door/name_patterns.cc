/*
 * Sorts one lockout-list entry into pattern classes and turns those classes into text.
 * name_patterns gathers one bit per class into a NamePatterns; the describe overload for a set
 * walks kNamePatterns and joins the single-class texts, so they come in that array's order, not in
 * bit order.
 */
#include "door/name_patterns.h"

namespace door {

namespace {
constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kTrailingMarks = "~^";
constexpr std::string_view kWildcards = "*?";

unsigned bit(NamePattern pattern) { return static_cast<unsigned>(pattern); }
}  // namespace

NamePatterns name_patterns(std::string_view entry) {
  unsigned bits = 0;
  const std::size_t first = entry.find_first_not_of(kBlanks);
  if (first != std::string_view::npos) {
    // A non-blank exists here, so last is a valid index and may equal first. "  ;bob^ " gives
    // first 2 and last 6, which sets comment_mark and trailing_mark.
    const std::size_t last = entry.find_last_not_of(kBlanks);
    if (entry[first] == '!') bits |= bit(NamePattern::exception_mark);
    if (entry[first] == ';') bits |= bit(NamePattern::comment_mark);
    if (kTrailingMarks.find(entry[last]) != std::string_view::npos) {
      bits |= bit(NamePattern::trailing_mark);
    }
  }
  // Searched in the whole entry, since a wildcard counts at any position.
  if (entry.find_first_of(kWildcards) != std::string_view::npos) {
    bits |= bit(NamePattern::wildcard);
  }
  return NamePatterns(bits);
}

std::string_view describe(NamePattern pattern) {
  switch (pattern) {
    case NamePattern::exception_mark:
      // Synchronet's name.can stops at the first line that matches, and a '!' line lets the
      // name through: it also shields that name from every line below it.
      return "begins with '!' (read by Synchronet as an exception that lets every name matching "
             "the rest through)";
    case NamePattern::comment_mark:
      return "begins with ';' (read as a comment)";
    case NamePattern::trailing_mark:
      return "ends with '~' or '^' (read as \"contains\" or \"begins with\")";
    case NamePattern::wildcard:
      return "holds '*' or '?' (read as a wildcard)";
  }
  // Reached only by a value that is no single enumerator, such as two bits combined.
  return "";
}

std::string describe(NamePatterns patterns) {
  std::string text;
  for (NamePattern pattern : kNamePatterns) {
    if (!patterns.holds(pattern)) continue;
    if (!text.empty()) text += "; ";
    text += describe(pattern);
  }
  return text;
}

}  // namespace door
