// A preloaded library for the fault sweep: it counts the file calls of a run (open, read,
// write, lseek, ftruncate, close, flock, fcntl, fstat, stat, fchown, fchmod, rename, unlink) and,
// at the one numbered TWINCATCH_FAULT_AT, acts as TWINCATCH_FAULT_ACT says:
//   fail  the call fails (EIO; a write takes half its bytes, and the next write fails ENOSPC,
//         as a disk that fills does)
//   kill  the process gets SIGKILL before the call
//   term  the process gets SIGTERM before the call, which then runs
// TWINCATCH_FAULT_COUNT names a file that gets the count so far as text after each call.
// TWINCATCH_FAULT_THEN=ftruncate: every ftruncate after the fault fails too (EIO).
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long g_count = 0;
long g_at = -1;
int g_act = 0;  // 'f', 'k', 't'
int g_count_fd = -1;
int g_faulted = 0;
int g_fail_truncate_after = 0;
int g_next_write_fails = 0;

__attribute__((constructor)) void fault_shim_start() {
  const char* at = std::getenv("TWINCATCH_FAULT_AT");
  const char* act = std::getenv("TWINCATCH_FAULT_ACT");
  const char* count = std::getenv("TWINCATCH_FAULT_COUNT");
  const char* then = std::getenv("TWINCATCH_FAULT_THEN");
  if (at != nullptr) g_at = std::atol(at);
  if (act != nullptr) g_act = act[0];
  if (then != nullptr && std::strcmp(then, "ftruncate") == 0) g_fail_truncate_after = 1;
  if (count != nullptr) {
    g_count_fd = static_cast<int>(
        syscall(SYS_openat, AT_FDCWD, count, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  }
}

// Counts the call; returns 1 when this one is to fail.
int fault_here() {
  ++g_count;
  if (g_count_fd >= 0) {
    char text[24];
    const int length = std::snprintf(text, sizeof text, "%20ld\n", g_count);
    syscall(SYS_pwrite64, g_count_fd, text, static_cast<size_t>(length), static_cast<off_t>(0));
  }
  if (g_count != g_at) return 0;
  g_faulted = 1;
  switch (g_act) {
    case 'k':
      syscall(SYS_kill, getpid(), SIGKILL);
      return 0;
    case 't':
      syscall(SYS_kill, getpid(), SIGTERM);
      return 0;
    case 'f':
      return 1;
    default:
      return 0;
  }
}

template <typename Function>
Function* next(Function*, const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}
#define NEXT(name) next(&name, #name)

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (fault_here()) {
    errno = EIO;
    return -1;
  }
  return NEXT(open)(path, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t count) {
  if (fault_here()) {
    errno = EIO;
    return -1;
  }
  return NEXT(read)(fd, buffer, count);
}

ssize_t write(int fd, const void* bytes, size_t count) {
  if (g_next_write_fails) {
    g_next_write_fails = 0;
    errno = ENOSPC;
    return -1;
  }
  if (fault_here()) {
    if (count > 1) {
      g_next_write_fails = 1;
      return NEXT(write)(fd, bytes, count / 2);
    }
    errno = ENOSPC;
    return -1;
  }
  return NEXT(write)(fd, bytes, count);
}

off_t lseek(int fd, off_t offset, int whence) {
  if (fault_here()) {
    errno = EIO;
    return -1;
  }
  return NEXT(lseek)(fd, offset, whence);
}

int ftruncate(int fd, off_t length) {
  if (fault_here() || (g_faulted && g_fail_truncate_after)) {
    errno = EIO;
    return -1;
  }
  return NEXT(ftruncate)(fd, length);
}

int close(int fd) {
  if (fault_here()) {
    NEXT(close)(fd);  // as Linux does: the descriptor is gone all the same
    errno = EIO;
    return -1;
  }
  return NEXT(close)(fd);
}

int flock(int fd, int operation) {
  if (fault_here()) {
    errno = EIO;
    return -1;
  }
  return NEXT(flock)(fd, operation);
}

int fcntl(int fd, int command, ...) {
  va_list args;
  va_start(args, command);
  void* argument = va_arg(args, void*);
  va_end(args);
  if (fault_here()) {
    errno = EIO;
    return -1;
  }
  return NEXT(fcntl)(fd, command, argument);
}

int fstat(int fd, struct stat* st) {
  if (fault_here()) {
    errno = EIO;
    return -1;
  }
  return NEXT(fstat)(fd, st);
}

int stat(const char* path, struct stat* st) {
  if (fault_here()) {
    errno = EIO;
    return -1;
  }
  return NEXT(stat)(path, st);
}

int fchown(int fd, uid_t owner, gid_t group) {
  if (fault_here()) {
    errno = EIO;
    return -1;
  }
  return NEXT(fchown)(fd, owner, group);
}

int fchmod(int fd, mode_t mode) {
  if (fault_here()) {
    errno = EIO;
    return -1;
  }
  return NEXT(fchmod)(fd, mode);
}

int rename(const char* from, const char* to) {
  if (fault_here()) {
    errno = EIO;
    return -1;
  }
  return NEXT(rename)(from, to);
}

int unlink(const char* path) {
  if (fault_here()) {
    errno = EIO;
    return -1;
  }
  return NEXT(unlink)(path);
}

}  // extern "C"
