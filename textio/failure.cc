#include "textio/failure.h"

#include <cstdio>

#include "textio/host/host.h"

namespace textio {
namespace {

struct Message {
  int number;
  std::string_view text;
};

constexpr Message kMessages[] = {
    {kIllegalFunctionCall, "Illegal function call"},
    {kOutOfMemory, "Out of memory"},
    {kOutOfStringSpace, "Out of string space"},
    {kDeviceTimeout, "Device timeout"},
    {kDeviceFault, "Device fault"},
    {kOutOfPaper, "Out of paper"},
    {kBadFileNameOrNumber, "Bad file name or number"},
    {kFileNotFound, "File not found"},
    {kDeviceIoError, "Device I/O error"},
    {kDiskFull, "Disk full"},
    {kInputPastEndOfFile, "Input past end of file"},
    {kBadFileName, "Bad file name"},
    {kTooManyFiles, "Too many files"},
    {kDeviceUnavailable, "Device unavailable"},
    {kPermissionDenied, "Permission denied"},
    {kDiskNotReady, "Disk not ready"},
    {kDiskMediaError, "Disk-media error"},
    {kAdvancedFeatureUnavailable, "Advanced feature unavailable"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
};

}  // namespace

[[gnu::noinline]] void fail(int number) {
  const void* site = g_call_site != nullptr ? g_call_site : TEXTIO_RETURN_ADDRESS();
  g_call_site = nullptr;
  throw Failure{number, host::code_offset(site)};
}

std::string_view failure_message(int number) {
  for (const Message& m : kMessages) {
    if (m.number == number) return m.text;
  }
  return "Unprintable error";
}

std::string failure_report_text(int number, std::uint32_t location) {
  char address[10];
  std::snprintf(address, sizeof address, "%04X:%04X", static_cast<unsigned>(location >> 16),
                static_cast<unsigned>(location & 0xFFFFu));
  std::string text(failure_message(number));
  text += " in ";
  text += "module ";
  text += kModuleName;
  text += " at address ";
  text += address;
  return text;
}

}  // namespace textio
