// Every system call of the door on POSIX hosts.

#include <dlfcn.h>
#include <time.h>

#include <cstdint>

#include "textio/host.h"

namespace textio::host {

// --- process ---------------------------------------------------------------------------

std::uint32_t code_offset(const void* address) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fbase == nullptr) return 0;
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) -
                                    reinterpret_cast<std::uintptr_t>(info.dli_fbase));
}

// --- files -----------------------------------------------------------------------------

// --- terminal and standard streams -----------------------------------------------------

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

}  // namespace textio::host
