#pragma once
// What the checker asks of a place a name leads to, beyond where the open itself finds it
// (textio/name_place.h): its folder, the length of its path, whether it may be written, its
// owner, the entries a DOS name cannot tell apart, and the user the check acts as.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textio/name_place.h"
#include "textio/run.h"

namespace door::check {

// The host folder that holds, or would hold, the file of `place`.
std::string folder_of(textio::Run& run, const textio::NamePlace& place);

// The length the resolved path of `name` would have, for a name that fails only by its length.
std::optional<std::size_t> resolved_length(textio::Run& run, std::string_view name);

// Why writing the file of `place` (or creating it, where it is missing) would be refused: 0 when
// it would not; 5 denied (a read-only file, no right to it or to its folder); 19 a read-only
// file system. Only asks: nothing is opened or made.
int write_refusal(textio::Run& run, const textio::NamePlace& place);

// The owner of the file of `place` when it is another user than the one acting.
std::optional<std::string> other_owner(textio::Run& run, const textio::NamePlace& place);

// Entries of one folder on the way to `place` that a DOS name cannot tell apart: two or more
// whose 8.3 forms are equal, or whose names differ only in letter case, one of them the entry
// the name leads to.
struct NameClash {
  std::string folder;                // host path of the folder
  std::vector<std::string> entries;  // the entries, in byte order
  bool case_only = false;            // they differ only in case
  std::string reached;               // the one the name reaches; empty: none
};
std::vector<NameClash> name_clashes(textio::Run& run, const textio::NamePlace& place);

// The user the check judges access as (twincatch-check --user NAME).
enum class ActAs { done, no_such_user, not_permitted, not_on_this_system };
ActAs act_as_user(std::string_view name);
bool acting_as_administrator();
std::string acting_user_name();

}  // namespace door::check
