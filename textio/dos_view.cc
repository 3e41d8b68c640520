/*
 * Turns a resolved DOS name into a host path by walking down from the drive's root, one component
 * at a time. locate_on_host tries the name as given first; if the host lacks it, the folder is
 * listed and match_entry picks an entry. A last component is checked for a device name before any
 * lookup. Missing or unreadable places come back as a Lookup value, while an absent device or a
 * drive that refuses outright raises a failure.
 */
#include "textio/dos_view.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "textio/ascii_case.h"
#include "textio/dos_errors.h"
#include "textio/failure.h"
#include "textio/host/host.h"

namespace textio {
namespace {

constexpr std::array<std::string_view, 9> kAbsentDevices = {"AUX",  "PRN",  "COM1", "COM2", "COM3",
                                                            "COM4", "LPT1", "LPT2", "LPT3"};

}  // namespace

std::optional<std::size_t> match_entry(const PathComponent& component,
                                       std::span<const std::string> entries,
                                       std::vector<std::size_t>* colliding) {
  for (const std::string_view spelling :
       {std::string_view(component.raw), std::string_view(component.written)}) {
    std::optional<std::size_t> first;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i] == spelling) return i;
      // Keeping the lowest name in byte order makes the choice independent of the order in which
      // the host lists the folder.
      if (same_but_ascii_case(entries[i], spelling) && (!first || entries[i] < entries[*first]))
        first = i;
    }
    // One spelling is finished before the next is tried, so a match of raw that differs in case
    // wins over an exact match of written.
    if (first) return first;
  }
  std::vector<std::size_t> sharing;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::optional<PathComponent> form = shorten_component(entries[i]);
    if (form && form->dos == component.dos) sharing.push_back(i);
  }
  if (sharing.size() == 1) return sharing.front();
  // No match at all also gets here and leaves the list empty. That is how locate_on_host tells a
  // missing entry from an ambiguous one.
  if (colliding != nullptr) {
    std::sort(sharing.begin(), sharing.end(),
              [&](std::size_t a, std::size_t b) { return entries[a] < entries[b]; });
    *colliding = std::move(sharing);
  }
  return std::nullopt;
}

DosDevice dos_device_named(const PathComponent& component) {
  const std::string_view dos = component.dos;
  // NUL.TXT is cut to NUL. Without a dot, find gives npos and substr keeps the whole name.
  const std::string_view name = dos.substr(0, dos.find('.'));
  if (name == "NUL") return DosDevice::null_device;
  if (name == "CON") return DosDevice::console;
  for (std::string_view absent : kAbsentDevices) {
    if (name == absent) return DosDevice::absent;
  }
  return DosDevice::none;
}

HostLocation locate_on_host(host::Host& host, const ResolvedName& name,
                            const FailureContext* about) {
  std::string path;
  if (const host::Error error = host.drive_root(name.drive, &path)) {
    // A nonzero number ends the run here; zero means the refusal is reported as a missing path.
    if (const int failure = failure_for_open_refusal(error)) fail(failure, about);
    return {"", Lookup::path_missing};
  }
  std::vector<std::string> entries;
  for (std::size_t i = 0; i < name.components.size(); ++i) {
    const PathComponent& component = name.components[i];
    const bool last = i + 1 == name.components.size();
    // Such a component is joined on as it stands, with no lookup and no device check, even when it
    // is the last.
    if (component.from_current_directory) {
      path = host.path_in(path, component.raw);
      continue;
    }
    if (last) {
      switch (dos_device_named(component)) {
        case DosDevice::null_device:
          return {.host_path = host.device_path(host::Device::null_device), .dos_device = true};
        case DosDevice::console:
          return {.host_path = host.device_path(host::Device::console), .dos_device = true};
        case DosDevice::absent:
          // fail never returns, so control cannot run on into the next case.
          fail(kDeviceUnavailable, about);
        case DosDevice::none:
          break;
      }
    }
    // The name as written, when the host has it, is found without reading the folder.
    std::string found;
    if (host.path_exists(host.path_in(path, component.raw))) {
      found = component.raw;
    } else {
      const host::Error error = host.list_folder(path, &entries);
      if (error == host::kAccessDenied) return {"", Lookup::folder_denied, path};
      if (error != host::kSuccess) return {"", Lookup::path_missing, path};
      std::vector<std::size_t> colliding;
      const std::optional<std::size_t> match = match_entry(component, entries, &colliding);
      if (!colliding.empty()) {
        HostLocation none{"", last ? Lookup::file_missing : Lookup::path_missing, path};
        for (const std::size_t i : colliding) none.colliding.push_back(entries[i]);
        none.short_name = component.dos;
        return none;
      }
      if (!match) {
        if (last) return {host.path_in(path, component.written), Lookup::file_missing};
        return {"", Lookup::path_missing, path};
      }
      found = entries[*match];
    }
    path = host.path_in(path, found);
  }
  // A name without components skips the loop and gives the drive's root, with lookup left at
  // found.
  return {path};
}

}  // namespace textio
