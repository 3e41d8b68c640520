// The process on Windows: the code offset, the command line, the break keys, the event log and
// the clock.

#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "textio/host/host.h"
#include "textio/host/host_windows_internal.h"

namespace textio::host {
namespace {

// The event ID of every message the door reports; the manuals take it from here.
constexpr DWORD kEventId = 1;

using windows::bytes_from_wide;
using windows::wide_from_bytes;

BOOL WINAPI ignore_break(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

// Taken by the run while it writes a file (hold_off_ending); the console's handler thread takes
// it to end the run, so it waits until the writing is done.
SRWLOCK g_writing = SRWLOCK_INIT;  // ready without a call: every program of the build writes
int g_ending_held_off = 0;
// Set by the handler thread before it waits for the writing to be done: the run's thread then
// goes no further than the writing's end, as a signal held off on POSIX ends the run there.
volatile LONG g_ending_requested = 0;

void write_to_standard_error(const char* line) {
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(std::strlen(line)),
              &written, nullptr);
}

BOOL WINAPI end_by_request(DWORD event) {
  // Ctrl-C, the break key, ends nothing, as it never has.
  if (event == CTRL_C_EVENT) return TRUE;
  ::InterlockedExchange(&g_ending_requested, 1);
  ::AcquireSRWLockExclusive(&g_writing);
  const char* what = event == CTRL_BREAK_EVENT   ? "ended by Ctrl-Break"
                     : event == CTRL_CLOSE_EVENT ? "ended by the console's close"
                                                 : "ended by logoff or shutdown";
  // CR LF, as every line of a Windows program's.
  write_to_standard_error((std::string("twincatch: ") + what + "\r\n").c_str());
  // The sysop hears of it where the catches are, as a warning event.
  write_system_log(SystemLogPriority::warning, what);
  // The run's own thread stops where it is, outside any write: nothing of it may run on.
  ::TerminateProcess(::GetCurrentProcess(), 0);
  return TRUE;
}

}  // namespace

void end_on_request() {
  ::SetConsoleCtrlHandler(ignore_break, FALSE);
  ::SetConsoleCtrlHandler(end_by_request, TRUE);
}

void hold_off_ending() {
  if (g_ending_held_off++ == 0) ::AcquireSRWLockExclusive(&g_writing);
}

void let_ending_in() {
  if (--g_ending_held_off != 0) return;
  ::ReleaseSRWLockExclusive(&g_writing);
  // A request that came meanwhile ends the run here: the handler thread ends the process.
  if (::InterlockedCompareExchange(&g_ending_requested, 0, 0) != 0) ::Sleep(INFINITE);
}

// The Windows console is put back by the system when the process ends.
void set_ending_terminal_bytes(std::string_view) {}

// --- process ---------------------------------------------------------------------------

std::uint32_t code_offset(const void* address) {
  HMODULE module = nullptr;
  if (address == nullptr || !::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                                      GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                                  static_cast<LPCWSTR>(address), &module)) {
    return 0;
  }
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) -
                                    reinterpret_cast<std::uintptr_t>(module));
}

// A check judges access as the user it runs as: Windows has no seteuid.
Error act_as_user(std::string_view) { return kInvalidFunction; }

bool acting_as_administrator() { return false; }

std::string acting_user_name() {
  char name[257];
  DWORD size = sizeof name;
  return GetUserNameA(name, &size) ? std::string(name) : std::string("this user");
}

std::string command_tail_bytes(int argc, char** argv) {
  // A list other than the program's own (the tests') is taken as it is.
  if (argv != __argv) {
    std::string tail;
    for (int i = 1; i < argc; ++i) {
      if (i > 1) tail += ' ';
      tail += argv[i];
    }
    return tail;
  }
  // The program's own: from the wide command line, so that no character is lost to the ANSI
  // code page, split as the C runtime splits it, so that a quoted path reads as on Linux.
  int count = 0;
  LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (arguments == nullptr) return {};
  std::wstring tail;
  for (int i = 1; i < count; ++i) {
    if (i > 1) tail += L' ';
    tail += arguments[i];
  }
  ::LocalFree(arguments);
  return bytes_from_wide(tail);
}

void ignore_break_keys() { ::SetConsoleCtrlHandler(ignore_break, TRUE); }

// --- system log ----------------------------------------------------------------------

void write_system_log(SystemLogPriority priority, std::string_view message) {
  // The Application event log, where a Windows sysop looks, under the source "twincatch". The
  // source is not registered, so the viewer shows the message as the event's inserted text.
  const HANDLE log = ::RegisterEventSourceW(nullptr, L"twincatch");
  if (log == nullptr) return;
  const std::wstring text = wide_from_bytes(message);
  LPCWSTR strings[] = {text.c_str()};
  WORD type = EVENTLOG_INFORMATION_TYPE;
  if (priority == SystemLogPriority::error) type = EVENTLOG_ERROR_TYPE;
  if (priority == SystemLogPriority::warning) type = EVENTLOG_WARNING_TYPE;
  ::ReportEventW(log, type, 0, kEventId, nullptr, 1, 0, strings, nullptr);
  ::DeregisterEventSource(log);
}

// --- clock -----------------------------------------------------------------------------

namespace {

LocalTime time_of(const SYSTEMTIME& local) {
  LocalTime time{};
  time.year = local.wYear;
  time.month = local.wMonth;
  time.day = local.wDay;
  time.hours = local.wHour;
  time.minutes = local.wMinute;
  time.seconds = local.wSecond;
  return time;
}

}  // namespace

LocalTime local_time() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  LocalTime time = time_of(now);
  time.hundredths = now.wMilliseconds / 10;
  return time;
}

LocalTime local_time_of_utc(const LocalTime& utc) {
  SYSTEMTIME universal{};
  universal.wYear = static_cast<WORD>(utc.year);
  universal.wMonth = static_cast<WORD>(utc.month);
  universal.wDay = static_cast<WORD>(utc.day);
  universal.wHour = static_cast<WORD>(utc.hours);
  universal.wMinute = static_cast<WORD>(utc.minutes);
  universal.wSecond = static_cast<WORD>(utc.seconds);
  SYSTEMTIME local{};
  if (!::SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) return utc;
  return time_of(local);
}

std::uint64_t steady_milliseconds() { return ::GetTickCount64(); }

void sleep_milliseconds(int milliseconds) {
  ::Sleep(milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0);
}

}  // namespace textio::host
