#pragma once
// Every failure is fatal: an operation that cannot do its job raises its number and never returns.
// The entry point (door/main.cc, through textio::report_current_exception) catches it; besides,
// only the closing path (close_all_channels, which drops what a run that is already ending
// raises) and twincatch-check (which turns the door's failures into findings) do.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The return address of the function this appears in. The one compiler extension the door uses:
// the standard library has no equivalent.
#define TEXTIO_RETURN_ADDRESS() __builtin_return_address(0)

namespace textio {

// Failure numbers with a message in the table (failure.cc).
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kDeviceFault = 25;
inline constexpr int kOutOfPaper = 27;
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEndOfFile = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kAdvancedFeatureUnavailable = 73;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
// Misuse of a channel by the door's own code (a read on a writing channel, an open of a channel
// already open): numbers without a message of their own.
inline constexpr int kBadFileMode = 54;
inline constexpr int kFileAlreadyOpen = 55;
// An exception that is not a Failure (a fault of the door's own): no message of its own, so
// the report reads "Unprintable error".
inline constexpr int kInternalError = 51;

// The module name under which every report locates a failure.
inline constexpr std::string_view kModuleName = "Vaze0001";

// What a failure or a warning is about: what the run was doing and with which file, as plain
// values. A channel keeps its own from the open on, and every failure raised on it carries a
// copy, so the report names the file that failed, whatever was opened before or after.
// What the run does with a file on a channel: its mode, and for a reading channel whether the
// open has succeeded yet.
enum class FileUse { opening, reading, writing, appending };

struct FailureContext {
  std::string step = {};  // "reading the register"; empty for a failure on no file
  // The same as values, for a program that acts on which step failed: the file's role as the
  // door named it (door/facts.h) and what was being done with it.
  std::string role = {};
  FileUse use = FileUse::opening;
  bool has_file = false;
  std::string name = {};        // as the door gave it to the open
  std::string host_path = {};   // empty: the name did not resolve
  std::string folder = {};      // where it was looked up, or the folder it is taken from
  bool looked_up = false;       // the lookup on the host began
  std::string short_name = {};  // an 8.3 name that several entries share...
  std::vector<std::string> colliding = {};  // ...these, in the folder looked up in
  std::string detail = {};  // what about the file made the operation fail, when the number alone
                            // cannot say it ("a FIFO, not a file")
};

struct Failure {
  int number;
  // The return address of the door's call into the operation that failed. The report shows its
  // offset from the program's load base (the host's code_offset) as XXXX:XXXX.
  const void* call_site;
  FailureContext context = {};
};

[[noreturn]] void fail(int number);
// A failure about `context`'s file. Without memory for the copy, the failure goes without it.
[[noreturn]] void fail(int number, const FailureContext* context);

// The message text of a failure number, or "Unprintable error".
std::string_view failure_message(int number);

// "<message> in module Vaze0001 at address XXXX:XXXX" (no line ends), made without the heap:
// the report must survive the lack of memory it may report.
struct ReportLine {
  char bytes[96];
  std::size_t length;
  std::string_view text() const { return {bytes, length}; }
};
ReportLine failure_report_line(int number, std::uint32_t location);
// The same as a string.
std::string failure_report_text(int number, std::uint32_t location);

// The door's call into the operation that is running; null between operations.
inline const void* g_call_site = nullptr;

// Public operations that can fail open a CallSite with their own return address, so that a
// failure deep inside reports the door's call. Only the outermost CallSite counts. Inline: the
// register scan opens two for every line.
class CallSite {
 public:
  explicit CallSite(const void* return_address) : outermost_(g_call_site == nullptr) {
    if (outermost_) g_call_site = return_address;
  }
  ~CallSite() {
    if (outermost_) g_call_site = nullptr;
  }
  CallSite(const CallSite&) = delete;
  CallSite& operator=(const CallSite&) = delete;

 private:
  bool outermost_;
};

}  // namespace textio

// Use as the first statement of a [[gnu::noinline]] public operation.
#define TEXTIO_CALL_SITE ::textio::CallSite textio_call_site_(TEXTIO_RETURN_ADDRESS())
