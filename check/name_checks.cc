/*
 * Answers the checker's questions about where a DOS name leads by asking the host layer, and
 * narrows the host's error numbers to the few outcomes the checker tells apart. The folder and
 * clash questions start at the drive's root and build a host path one component at a time, while
 * the length question resolves a bare name against the current drive and folder. No state is kept
 * here between calls, but access answers depend on the acting user, so act_as_user has to come
 * first.
 */
#include "check/name_checks.h"

#include <algorithm>

#include "textio/ascii_case.h"
#include "textio/failure.h"
#include "textio/host/host.h"
#include "textio/name_resolution.h"

namespace door::check {
namespace {

// The drives `name` is resolved against, as the open itself takes them.
textio::DriveState drives_for(textio::host::Host& host, std::string_view name) {
  textio::DriveState drives;
  drives.current_drive = host.current_drive();
  // The name may give a drive other than the current one, and the current folder asked for next is
  // that drive's.
  drives.folder_drive = textio::drive_named(name, drives.current_drive);
  drives.current_folder = host.current_folder(drives.folder_drive);
  return drives;
}

// The entries of `entries` a DOS name cannot tell apart from `component`.
NameClash clash_in(const std::string& folder, const textio::PathComponent& component,
                   const std::vector<std::string>& entries) {
  // case_only starts true and is cleared by the first entry that matches by its 8.3 form alone:
  // Caught.log beside CAUGHT.LOG leaves it true. The entry reached is left empty for name_clashes
  // to fill in.
  NameClash clash{folder, {}, true, {}};
  const std::string raw = textio::ascii_upper(component.raw);
  for (const std::string& entry : entries) {
    if (entry == "." || entry == "..") continue;
    const bool same_but_case = textio::ascii_upper(entry) == raw;
    const std::optional<textio::PathComponent> form = textio::shorten_component(entry);
    if (!same_but_case && !(form && form->dos == component.dos)) continue;
    if (!same_but_case) clash.case_only = false;
    clash.entries.push_back(entry);
  }
  // Sorted so that the result does not depend on the order in which the host lists a folder.
  std::sort(clash.entries.begin(), clash.entries.end());
  return clash;
}

}  // namespace

std::string folder_of(textio::Run& run, const textio::NamePlace& place) {
  textio::host::Host& host = run.host();
  if (place.lookup == textio::Lookup::path_missing ||
      place.lookup == textio::Lookup::folder_denied) {
    return place.folder;
  }
  std::string folder;
  // An empty result means the drive has no root on the host.
  if (host.drive_root(place.name.drive, &folder) != textio::host::kSuccess) return "";
  // Stops before the last component, the file itself: of three, 0 and 1 are joined. Adding to i,
  // rather than subtracting from size(), keeps an empty list from wrapping round.
  for (std::size_t i = 0; i + 1 < place.name.components.size(); ++i) {
    const textio::PathComponent& component = place.name.components[i];
    folder = host.path_in(folder, component.raw);
  }
  // The folders as the host spells them: the file's path without its last entry.
  std::string spelt = host.folder_of_path(place.host_path);
  return spelt.empty() ? folder : spelt;
}

std::optional<std::size_t> resolved_length(textio::Run& run, std::string_view name) {
  textio::DriveState drives = drives_for(run.host(), name);
  try {
    return textio::resolve_name_of_any_length(name, drives).dos_path.size();
  } catch (const textio::Failure&) {
    // A name that fails for something other than its length has no length to give.
    return std::nullopt;
  }
}

int write_refusal(textio::Run& run, const textio::NamePlace& place) {
  const textio::host::Error error = run.host().write_access(place.host_path);
  if (error == textio::host::kSuccess) return 0;
  // Every error but write-protected is folded into access denied, so callers meet only three
  // values.
  return error == textio::host::kWriteProtected ? textio::host::kWriteProtected
                                                : textio::host::kAccessDenied;
}

std::optional<std::string> other_owner(textio::Run& run, const textio::NamePlace& place) {
  return run.host().other_owner(place.host_path);
}

std::vector<NameClash> name_clashes(textio::Run& run, const textio::NamePlace& place) {
  textio::host::Host& host = run.host();
  std::vector<NameClash> clashes;
  std::string folder;
  if (host.drive_root(place.name.drive, &folder) != textio::host::kSuccess) return clashes;
  std::vector<std::string> entries;
  for (const textio::PathComponent& component : place.name.components) {
    // Parts taken from the current directory are joined as they stand and not searched for
    // clashes.
    if (component.from_current_directory) {
      folder = host.path_in(folder, component.raw);
      continue;
    }
    // A folder that cannot be listed ends the walk, but clashes found above it are still returned.
    if (host.list_folder(folder, &entries) != textio::host::kSuccess) break;
    NameClash clash = clash_in(folder, component, entries);
    const std::optional<std::size_t> match = textio::match_entry(component, entries);
    if (match) clash.reached = entries[*match];
    // A single entry is no clash. This comes before the test for no match, so rivals are recorded
    // even when the name reaches none of them.
    if (clash.entries.size() > 1) clashes.push_back(clash);
    if (!match) break;
    // Goes down by the host's own spelling, which may differ in case from the name's.
    folder = host.path_in(folder, entries[*match]);
  }
  return clashes;
}

ActAs act_as_user(std::string_view name) {
  switch (textio::host::act_as_user(name)) {
    case textio::host::kSuccess:
      return ActAs::done;
    case textio::host::kFileNotFound:
      return ActAs::no_such_user;
    case textio::host::kInvalidFunction:
      return ActAs::not_on_this_system;
    // Any other error counts as a refusal, so an unexpected one never passes for done.
    default:
      return ActAs::not_permitted;
  }
}

bool acting_as_administrator() { return textio::host::acting_as_administrator(); }

std::string acting_user_name() { return textio::host::acting_user_name(); }

}  // namespace door::check
