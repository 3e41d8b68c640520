#pragma once
// The host's file system seen as DOS drives. Each component that a name contributes is found
// among its folder's entries by the entries' own 8.3 forms.

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "textio/failure.h"
#include "textio/host/host.h"
#include "textio/name_resolution.h"

namespace textio {

// Which entry of a directory a component names: an entry spelt exactly as the name wrote it
// wins, then one spelt as the shortened name was written; otherwise the first, in byte order,
// of those whose 8.3 form equals the component's. nullopt when none does.
std::optional<std::size_t> match_entry(const PathComponent& component,
                                       std::span<const std::string> entries);

// The DOS device that a last component names (NUL, CON, AUX, PRN, COM1-4, LPT1-3, with or
// without an extension), if any.
enum class DosDevice { none, null_device, console, absent };
DosDevice dos_device_named(const PathComponent& component);

// Where a resolved name lies on the host.
struct HostLocation {
  std::string host_path;  // the file, or where a created file goes (name as written)
  // 0 found, 2 last component missing, 3 a folder or the drive missing, 5 denied
  host::Error dos_error = host::kSuccess;
  // For 3 and 5: the host folder where the lookup stopped.
  std::string folder = {};
};

// Looks the name up on the host; fails with 68 for a DOS device that has no counterpart here,
// and as an open would for a drive that refuses outright (71 for one without its medium); the
// failures are about `about` (the open's file) when given.
HostLocation locate_on_host(const ResolvedName& name, const FailureContext* about = nullptr);

}  // namespace textio
