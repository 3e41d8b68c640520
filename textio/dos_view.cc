#include "textio/dos_view.h"

#include <array>
#include <string_view>
#include <vector>

#include "textio/dos_errors.h"
#include "textio/failure.h"
#include "textio/host/host.h"

namespace textio {
namespace {

constexpr std::array<std::string_view, 9> kAbsentDevices = {"AUX",  "PRN",  "COM1", "COM2", "COM3",
                                                            "COM4", "LPT1", "LPT2", "LPT3"};

}  // namespace

std::optional<std::size_t> match_entry(const PathComponent& component,
                                       std::span<const std::string> entries) {
  for (const std::string_view spelling :
       {std::string_view(component.raw), std::string_view(component.written)}) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i] == spelling) return i;
    }
  }
  std::optional<std::size_t> first;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::optional<PathComponent> form = shorten_component(entries[i]);
    if (form && form->dos == component.dos && (!first || entries[i] < entries[*first])) first = i;
  }
  return first;
}

DosDevice dos_device_named(const PathComponent& component) {
  const std::string_view dos = component.dos;
  const std::string_view name = dos.substr(0, dos.find('.'));
  if (name == "NUL") return DosDevice::null_device;
  if (name == "CON") return DosDevice::console;
  for (std::string_view absent : kAbsentDevices) {
    if (name == absent) return DosDevice::absent;
  }
  return DosDevice::none;
}

HostLocation locate_on_host(const ResolvedName& name, const FailureContext* about) {
  std::string path;
  if (const host::Error error = host::drive_root(name.drive, &path)) {
    if (const int failure = failure_for_open_refusal(error)) fail(failure, about);
    return {"", host::kPathNotFound};
  }
  std::vector<std::string> entries;
  for (std::size_t i = 0; i < name.components.size(); ++i) {
    const PathComponent& component = name.components[i];
    const bool last = i + 1 == name.components.size();
    if (component.from_current_directory) {
      path = host::path_in(path, component.raw);
      continue;
    }
    if (last) {
      switch (dos_device_named(component)) {
        case DosDevice::null_device:
          return {host::device_path(host::Device::null_device)};
        case DosDevice::console:
          return {host::device_path(host::Device::console)};
        case DosDevice::absent:
          fail(kDeviceUnavailable, about);
        case DosDevice::none:
          break;
      }
    }
    std::string found;
    if (host::path_exists(host::path_in(path, component.raw))) {
      found = component.raw;
    } else if (host::path_exists(host::path_in(path, component.written))) {
      found = component.written;
    } else {
      const host::Error error = host::list_folder(path, &entries);
      if (error == host::kAccessDenied) return {"", host::kAccessDenied, path};
      if (error != host::kSuccess) return {"", host::kPathNotFound, path};
      const std::optional<std::size_t> match = match_entry(component, entries);
      if (!match) {
        if (last) return {host::path_in(path, component.written), host::kFileNotFound};
        return {"", host::kPathNotFound, path};
      }
      found = entries[*match];
    }
    path = host::path_in(path, found);
  }
  return {path};
}

}  // namespace textio
