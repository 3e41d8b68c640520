// The process on POSIX hosts: the code offset, the command line, the break keys, the system
// log and the clock.

#include <dlfcn.h>
#include <signal.h>
#include <syslog.h>
#include <time.h>

#include <cstdint>

#include "textio/host/host.h"
#include "textio/host/host_posix_internal.h"

namespace textio::host {

// --- process ---------------------------------------------------------------------------

std::uint32_t code_offset(const void* address) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fbase == nullptr) return 0;
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) -
                                    reinterpret_cast<std::uintptr_t>(info.dli_fbase));
}

std::string command_tail_bytes(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

void ignore_break_keys() {
  ::signal(SIGINT, SIG_IGN);
  ::signal(SIGQUIT, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
  // A file-size limit then refuses the write (EFBIG, "Disk full") instead of killing the door.
  ::signal(SIGXFSZ, SIG_IGN);
}

// --- system log ----------------------------------------------------------------------

void write_system_log(SystemLogPriority priority, std::string_view message) {
  // Opened and closed around the one message: the door logs at most a few lines a run.
  ::openlog("twincatch", LOG_PID, LOG_USER);
  ::syslog(priority == SystemLogPriority::error ? LOG_ERR : LOG_WARNING, "%.*s",
           static_cast<int>(message.size()), message.data());
  ::closelog();
}

// --- clock -----------------------------------------------------------------------------

LocalTime local_time() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  ::localtime_r(&now.tv_sec, &local);
  LocalTime time{};
  time.year = local.tm_year + 1900;
  time.month = local.tm_mon + 1;
  time.day = local.tm_mday;
  time.hours = local.tm_hour;
  time.minutes = local.tm_min;
  time.seconds = local.tm_sec;
  time.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
  return time;
}

std::uint64_t steady_milliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
         static_cast<std::uint64_t>(now.tv_nsec / 1'000'000);
}

void sleep_milliseconds(int milliseconds) { posix::pause_milliseconds(milliseconds); }

}  // namespace textio::host
