#include "textio/dos_view.h"

#include <array>
#include <cerrno>
#include <string_view>
#include <vector>

#include "textio/failure.h"
#include "textio/host.h"

namespace textio {
namespace {

constexpr char kHostDrive = 'C';
constexpr const char* kHostNullDevice = "/dev/null";
constexpr const char* kHostConsole = "/dev/tty";  // the controlling terminal

constexpr std::array<std::string_view, 9> kAbsentDevices = {"AUX",  "PRN",  "COM1", "COM2", "COM3",
                                                            "COM4", "LPT1", "LPT2", "LPT3"};

std::string joined(const std::string& directory, std::string_view entry) {
  std::string path = directory;
  path += '/';
  path += entry;
  return path;
}

bool exists(const std::string& path) {
  host::FileInfo info;
  return host::path_info(path, &info) == 0;
}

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

HostLocation locate_on_host(const ResolvedName& name) {
  if (name.drive != kHostDrive) return {"", kDosPathNotFound};
  std::string path;  // "" stands for the root
  std::vector<std::string> entries;
  for (std::size_t i = 0; i < name.components.size(); ++i) {
    const PathComponent& component = name.components[i];
    const bool last = i + 1 == name.components.size();
    if (component.from_current_directory) {
      path = joined(path, component.raw);
      continue;
    }
    if (last) {
      switch (dos_device_named(component)) {
        case DosDevice::null_device:
          return {kHostNullDevice, 0};
        case DosDevice::console:
          return {kHostConsole, 0};
        case DosDevice::absent:
          fail(kDeviceUnavailable);
        case DosDevice::none:
          break;
      }
    }
    std::string found;
    if (exists(joined(path, component.raw))) {
      found = component.raw;
    } else if (exists(joined(path, component.written))) {
      found = component.written;
    } else {
      const int error = host::list_directory(path.empty() ? "/" : path, &entries);
      if (error == EACCES || error == EPERM) return {"", kDosAccessDenied};
      if (error != 0) return {"", kDosPathNotFound};
      const std::optional<std::size_t> match = match_entry(component, entries);
      if (!match) {
        if (last) return {joined(path, component.written), kDosFileNotFound};
        return {"", kDosPathNotFound};
      }
      found = entries[*match];
    }
    path = joined(path, found);
  }
  return {path.empty() ? "/" : path, 0};
}

}  // namespace textio
