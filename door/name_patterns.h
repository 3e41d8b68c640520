#pragma once
// Lockout-list entries that a host's name filter would read as patterns rather than as one
// name: hosts turn the lockout list into, or feed it to, such a filter, and a caller can pick a
// name that refuses many other users once it is there. The list's bytes stay as the door
// writes them; this only tells which pattern characters an entry holds.

#include <string>
#include <string_view>

namespace door {

enum class NamePattern : unsigned {
  exception_mark = 1u << 0,  // begins with '!': lets every name that matches the rest through
  trailing_mark = 1u << 1,   // ends with '~' ("contains") or '^' ("begins with")
  wildcard = 1u << 2,        // holds '*' or '?'
  comment_mark = 1u << 3,    // begins with ';': the line is not read at all
};

// The pattern classes one entry holds; empty for an ordinary name.
class NamePatterns {
 public:
  constexpr NamePatterns() = default;
  constexpr explicit NamePatterns(unsigned bits) : bits_(bits) {}
  constexpr bool holds(NamePattern pattern) const {
    return (bits_ & static_cast<unsigned>(pattern)) != 0;
  }
  constexpr bool any() const { return bits_ != 0; }
  constexpr unsigned bits() const { return bits_; }
  friend constexpr bool operator==(NamePatterns, NamePatterns) = default;

 private:
  unsigned bits_ = 0;
};

inline constexpr NamePattern kNamePatterns[] = {NamePattern::exception_mark,
                                                NamePattern::comment_mark,
                                                NamePattern::trailing_mark, NamePattern::wildcard};

// Which classes `entry` (one line of the list, without its line end) holds. Blanks at either
// end are passed over for the first and last character, since host filters trim their lines.
NamePatterns name_patterns(std::string_view entry);

// A short text for one class, e.g. "ends with '~' or '^' (read as \"contains\" or \"begins
// with\")".
std::string_view describe(NamePattern pattern);

// The texts of every class `patterns` holds, joined by "; "; empty when it holds none.
std::string describe(NamePatterns patterns);

}  // namespace door
