#pragma once
// Inside the POSIX host only: what its files share.

#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <string>

#include "textio/host/host.h"
#include "textio/host/host_posix_errors.h"
#include "textio/host/host_system.h"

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

// Whether a file lies on an SMB client's mount, by its open descriptor or its path.
bool on_smb_mount(int fd);
bool on_smb_mount(const std::string& path);

// This machine's turn with the file `file` names, for a door that is about to open it on an SMB
// share (host_posix_turns.cc): a local lock, taken without waiting. kSharingViolation while
// another door of this machine has its turn; kAccessDenied when no turn file can be had.
Error take_turn(const struct stat& file, int* lock);
// The turn goes with the open file `file` from now on, and ends once it has been closed.
void keep_turn(int file, int lock);
void end_turn_after_close(int file);
// Closes `file`, opened out of its turn, once its turn has come (or a second has gone by), and
// lets the turn go.
void close_in_turn(int file, const struct stat& st);

}  // namespace textio::host::posix
