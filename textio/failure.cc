/*
 * Raises failures and words them for the report. Both forms of fail hand their return address to
 * throw_failure, which prefers the address held by an open CallSite, so the report points at the
 * outer call. The number and a code offset are later put into words by failure_report_line, which
 * uses a fixed buffer.
 */
#include "textio/failure.h"

#include <algorithm>
#include <cstdio>
#include <new>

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

// `caller`: the return address of fail() itself, for a failure raised outside any CallSite.
[[noreturn]] void throw_failure(int number, const FailureContext* context, const void* caller) {
  const void* site = g_call_site != nullptr ? g_call_site : caller;
  // Cleared before the throw, so that an operation run while the stack unwinds records its own
  // address, not this one.
  g_call_site = nullptr;
  Failure failure{number, site};
  if (context != nullptr) {
    try {
      failure.context = *context;
    } catch (const std::bad_alloc&) {
    }
  }
  throw failure;
}

}  // namespace

// Must not be inlined: the return address would then be that of the enclosing function, not of the
// call to fail.
[[gnu::noinline]] void fail(int number) { throw_failure(number, nullptr, TEXTIO_RETURN_ADDRESS()); }

[[gnu::noinline]] void fail(int number, const FailureContext* context) {
  throw_failure(number, context, TEXTIO_RETURN_ADDRESS());
}

std::string_view failure_message(int number) {
  for (const Message& m : kMessages) {
    if (m.number == number) return m.text;
  }
  // Numbers without a table row, such as 51, 54 and 55, end up here.
  return "Unprintable error";
}

ReportLine failure_report_line(int number, std::uint32_t location) {
  const std::string_view message = failure_message(number);
  ReportLine line{};
  const int length = std::snprintf(
      line.bytes, sizeof line.bytes, "%.*s in module %.*s at address %04X:%04X",
      static_cast<int>(message.size()), message.data(), static_cast<int>(kModuleName.size()),
      kModuleName.data(), static_cast<unsigned>(location >> 16),
      static_cast<unsigned>(location & 0xFFFFu));
  // snprintf returns the length the full text would have had, so a cut text is held to 95, the
  // bytes really present before the closing NUL.
  line.length = length < 0 ? 0 : std::min(static_cast<std::size_t>(length), sizeof line.bytes - 1);
  return line;
}

std::string failure_report_text(int number, std::uint32_t location) {
  return std::string(failure_report_line(number, location).text());
}

}  // namespace textio
