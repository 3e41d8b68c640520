#pragma once
// How a host's name filter reads the lines that twincatch-lockout-copy writes into it: which
// names it would take as a pattern (held for review instead), where a new name must go so that
// the filter reads it, and which names it already refuses. Pure rules, no files.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lockout_copy {

enum class Filter {
  // Synchronet's text/name.can, and any filter not known better: the widest set of pattern
  // characters, and new names above the first exception line.
  name_can,
  // WWIV's gfiles/trashcan.txt: only a '*' at either end is a pattern; no trimming.
  trashcan,
};

// The rules for the filter file at `path`, by its file name: trashcan.txt (any letter case) is
// WWIV's, every other name is read by the name.can rules.
Filter filter_for(std::string_view path);

// Why `name` must not go into the filter as it stands, the reasons joined by "; "; empty for a
// name the filter reads as that one name.
std::string held_because(Filter filter, std::string_view name);

// The index of the line above which new names go: the first exception line of a name.can (its
// first non-blank character '!': a name matching it is let through and the lines after it are
// never read for that name), else lines.size(), the end. `lines` are without their line ends.
std::size_t insertion_line(Filter filter, const std::vector<std::string>& lines);

// True when `name` is one of `lines` without regard to letter case, as both hosts compare a
// caller's name with their filter: "guest" is already refused by a line "GUEST".
bool already_listed(const std::vector<std::string>& lines, std::string_view name);

// `name` as it may be shown on a terminal: control and C1 bytes as \xNN.
std::string visible(std::string_view name);

}  // namespace lockout_copy
