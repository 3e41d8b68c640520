#pragma once
// How a DOS-style name given to an open becomes a full path on a drive, before anything on the
// host is looked at. Pure: failures go through textio::fail.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textio/failure.h"

namespace textio {

// One component of a resolved path, in the 8.3 form DOS gives it.
struct PathComponent {
  std::string dos;                      // a to z upper-cased, shortened: what DOS compares
  std::string written;                  // the same bytes with the letter case of the name kept
  std::string raw;                      // as the name wrote it, before shortening
  bool from_current_directory = false;  // taken as it is from the working directory
  bool operator==(const PathComponent&) const = default;
};

struct ResolvedName {
  char drive = 'C';
  std::vector<PathComponent> components;  // from the root; empty for the root itself
  std::string dos_path;                   // "C:\BBS\NUMBERS.DAT"
};

// What the resolution needs to know about the drives: the current drive, and the current
// folder of one drive (the one the name is on) as components from its root, spelt as the host
// spells them; nullopt when that drive's current folder cannot be had.
struct DriveState {
  char current_drive = 'C';
  char folder_drive = 'C';
  std::optional<std::vector<std::string>> current_folder;
};

// The drive that `name` is on: its drive letter, upper-cased, or the current drive.
char drive_named(std::string_view name, char current_drive);

// The longest resolved path DOS accepts.
inline constexpr std::size_t kMaxResolvedPath = 129;

// Resolves `name`; fails with 52, 64 or 68, about `about` (the open's file) when given.
ResolvedName resolve_name(std::string_view name, const DriveState& drives,
                          const FailureContext* about = nullptr);

// As resolve_name, without the limit on the resolved path's length.
ResolvedName resolve_name_of_any_length(std::string_view name, const DriveState& drives,
                                        const FailureContext* about = nullptr);

// The 8.3 form of one component as written (no separators, not "." or ".."), or nullopt when
// it cannot be a DOS name (forbidden character, bad dots, second dot).
std::optional<PathComponent> shorten_component(std::string_view component);

}  // namespace textio
