#include "textio/name_place.h"

#include <algorithm>

#include "textio/ascii_case.h"
#include "textio/dos_view.h"
#include "textio/failure.h"
#include "textio/failure_context.h"
#include "textio/host/host.h"

namespace textio {
namespace {

DriveState drives_for(host::Host& host, std::string_view name) {
  DriveState drives;
  drives.current_drive = host.current_drive();
  drives.folder_drive = drive_named(name, drives.current_drive);
  drives.current_folder = host.current_folder(drives.folder_drive);
  return drives;
}

// The entries of `entries` a DOS name cannot tell apart from `component`.
NameClash clash_in(const std::string& folder, const PathComponent& component,
                   const std::vector<std::string>& entries) {
  NameClash clash{folder, {}, true, {}};
  const std::string raw = ascii_upper(component.raw);
  for (const std::string& entry : entries) {
    if (entry == "." || entry == "..") continue;
    const bool same_but_case = ascii_upper(entry) == raw;
    const std::optional<PathComponent> form = shorten_component(entry);
    if (!same_but_case && !(form && form->dos == component.dos)) continue;
    if (!same_but_case) clash.case_only = false;
    clash.entries.push_back(entry);
  }
  std::sort(clash.entries.begin(), clash.entries.end());
  return clash;
}

}  // namespace

NamePlace locate_name(Run& run, std::string_view name, std::string step) {
  const DriveState drives = drives_for(run.host(), name);
  NamePlace place;
  place.about = opening_context(run.host(), std::move(step), name, drives.folder_drive,
                                drives.current_folder);
  place.name = resolve_name(name, drives, &place.about);
  static_cast<HostLocation&>(place) = locate_on_host(run.host(), place.name, &place.about);
  note_location(place.about, place);
  return place;
}

std::string folder_of(Run& run, const NamePlace& place) {
  host::Host& host = run.host();
  if (place.lookup == Lookup::path_missing || place.lookup == Lookup::folder_denied) {
    return place.folder;
  }
  std::string folder;
  if (host.drive_root(place.name.drive, &folder) != host::kSuccess) return "";
  for (std::size_t i = 0; i + 1 < place.name.components.size(); ++i) {
    const PathComponent& component = place.name.components[i];
    folder = host.path_in(folder, component.raw);
  }
  // The folders as the host spells them: the file's path without its last entry.
  std::string spelt = host.folder_of_path(place.host_path);
  return spelt.empty() ? folder : spelt;
}

std::optional<std::size_t> resolved_length(Run& run, std::string_view name) {
  DriveState drives = drives_for(run.host(), name);
  try {
    return resolve_name_of_any_length(name, drives).dos_path.size();
  } catch (const Failure&) {
    return std::nullopt;
  }
}

int write_refusal(Run& run, const NamePlace& place) {
  const host::Error error = run.host().write_access(place.host_path);
  if (error == host::kSuccess) return 0;
  return error == host::kWriteProtected ? host::kWriteProtected : host::kAccessDenied;
}

std::optional<std::string> other_owner(Run& run, const NamePlace& place) {
  return run.host().other_owner(place.host_path);
}

std::vector<NameClash> name_clashes(Run& run, const NamePlace& place) {
  host::Host& host = run.host();
  std::vector<NameClash> clashes;
  std::string folder;
  if (host.drive_root(place.name.drive, &folder) != host::kSuccess) return clashes;
  std::vector<std::string> entries;
  for (const PathComponent& component : place.name.components) {
    if (component.from_current_directory) {
      folder = host.path_in(folder, component.raw);
      continue;
    }
    if (host.list_folder(folder, &entries) != host::kSuccess) break;
    NameClash clash = clash_in(folder, component, entries);
    const std::optional<std::size_t> match = match_entry(component, entries);
    if (match) clash.reached = entries[*match];
    if (clash.entries.size() > 1) clashes.push_back(clash);
    if (!match) break;
    folder = host.path_in(folder, entries[*match]);
  }
  return clashes;
}

ActAs act_as_user(std::string_view name) {
  switch (host::act_as_user(name)) {
    case host::kSuccess:
      return ActAs::done;
    case host::kFileNotFound:
      return ActAs::no_such_user;
    case host::kInvalidFunction:
      return ActAs::not_on_this_system;
    default:
      return ActAs::not_permitted;
  }
}

bool acting_as_administrator() { return host::acting_as_administrator(); }

std::string acting_user_name() { return host::acting_user_name(); }

}  // namespace textio
