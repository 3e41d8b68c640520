#pragma once
// The host's file system seen as DOS drives. Each component that a name contributes is found
// among its folder's entries by the entries' own 8.3 forms.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "textio/failure.h"
#include "textio/host/host.h"
#include "textio/name_resolution.h"

namespace textio {

// Which entry of a directory a component names. An entry whose full name is the name as written
// comes first (spelt exactly so, else the first in byte order of those spelt so but for the case
// of a to z), then one whose full name is the shortened name, likewise; only then the entry
// whose 8.3 form equals the component's, when exactly one has it. nullopt when none does, and
// when several share that 8.3 form: a DOS file system never has two entries of one short name,
// so the name names none of them; `colliding`, when given, then receives them in byte order.
std::optional<std::size_t> match_entry(const PathComponent& component,
                                       std::span<const std::string> entries,
                                       std::vector<std::size_t>* colliding = nullptr);

// The DOS device that a last component names (NUL, CON, AUX, PRN, COM1-4, LPT1-3, with or
// without an extension), if any.
enum class DosDevice { none, null_device, console, absent };
DosDevice dos_device_named(const PathComponent& component);

// What the lookup of a name found on the host.
enum class Lookup {
  found,          // the entry is there (a device included)
  file_missing,   // the last component is not there: where a created file goes
  path_missing,   // a folder of the path, or the drive, is not there
  folder_denied,  // a folder on the way may not be read
};

// Where a resolved name lies on the host.
struct HostLocation {
  std::string host_path;  // the file, or where a created file goes (name as written)
  Lookup lookup = Lookup::found;
  // For path_missing and folder_denied: the host folder where the lookup stopped.
  std::string folder = {};
  // Entries of that folder that share the 8.3 name `short_name` of the component looked for,
  // none by its full name: the name reaches none of them (path_missing for a folder,
  // file_missing for the file).
  std::vector<std::string> colliding = {};
  std::string short_name = {};
  bool dos_device = false;  // NUL or CON, which the door maps to the host's own device
};

// Looks the name up on `host`; fails with 68 for a DOS device that has no counterpart here,
// and as an open would for a drive that refuses outright (71 for one without its medium); the
// failures are about `about` (the open's file) when given. A last component whose 8.3 name is
// shared by several entries is not found, and has no host path: nothing may be created in its
// place.
HostLocation locate_on_host(host::Host& host, const ResolvedName& name,
                            const FailureContext* about = nullptr);

}  // namespace textio
