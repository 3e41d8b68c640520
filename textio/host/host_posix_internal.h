#pragma once
// Inside the POSIX host only: what its files share.

#include <time.h>

#include <cerrno>

#include "textio/host/host.h"
#include "textio/host/host_posix_errors.h"

namespace textio::host::posix {

inline int fd_of(Handle handle) { return static_cast<int>(handle); }

// The refusal of the call that just failed.
inline Error last_error() { return error_from_errno(errno); }

// Sleeps the whole time, whatever signal comes in between.
inline void pause_milliseconds(long milliseconds) {
  timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1'000'000};
  while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

}  // namespace textio::host::posix
