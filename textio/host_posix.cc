// Every system call of the door on POSIX hosts.

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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

namespace {
FileInfo info_from(const struct stat& st) {
  FileInfo info;
  info.directory = S_ISDIR(st.st_mode);
  info.character_device = S_ISCHR(st.st_mode);
  info.writable_by_someone = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  info.size = static_cast<std::uint64_t>(st.st_size);
  return info;
}
}  // namespace

int open_file(const std::string& path, FileAccess access, int* fd) {
  int flags = O_CLOEXEC | O_NOCTTY;
  switch (access) {
    case FileAccess::read_only:
      flags |= O_RDONLY;
      break;
    case FileAccess::write_only:
      flags |= O_WRONLY;
      break;
    case FileAccess::read_write:
      flags |= O_RDWR;
      break;
  }
  int result;
  do result = ::open(path.c_str(), flags);
  while (result < 0 && errno == EINTR);
  if (result < 0) return errno;
  *fd = result;
  return 0;
}

int create_file(const std::string& path) {
  int fd;
  do fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  return ::close(fd) == 0 ? 0 : errno;
}

int read_file(int fd, char* buffer, std::size_t capacity, std::size_t* got) {
  ssize_t n;
  do n = ::read(fd, buffer, capacity);
  while (n < 0 && errno == EINTR);
  if (n < 0) return errno;
  *got = static_cast<std::size_t>(n);
  return 0;
}

int write_file(int fd, const char* bytes, std::size_t count, std::size_t* taken) {
  *taken = 0;
  while (*taken < count) {
    const ssize_t n = ::write(fd, bytes + *taken, count - *taken);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    *taken += static_cast<std::size_t>(n);
  }
  return 0;
}

int seek_file(int fd, std::uint64_t offset) {
  return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
}

int truncate_file(int fd, std::uint64_t length) {
  int result;
  do result = ::ftruncate(fd, static_cast<off_t>(length));
  while (result < 0 && errno == EINTR);
  return result < 0 ? errno : 0;
}

int close_file(int fd) {
  // Linux frees the descriptor even when close reports an error: never close it twice.
  return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

int file_info(int fd, FileInfo* info) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  *info = info_from(st);
  return 0;
}

int path_info(const std::string& path, FileInfo* info) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  *info = info_from(st);
  return 0;
}

int list_directory(const std::string& path, std::vector<std::string>* names) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return errno;
  names->clear();
  errno = 0;
  while (const struct dirent* entry = ::readdir(dir)) {
    names->emplace_back(entry->d_name);
    errno = 0;
  }
  const int error = errno;
  ::closedir(dir);
  return error;
}

int lock_file(int fd, bool exclusive) {
  int result;
  do result = ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
  while (result < 0 && errno == EINTR);
  return result < 0 ? errno : 0;
}

int current_directory(std::string* path) {
  std::vector<char> buffer(PATH_MAX + 1);
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return errno;
  path->assign(buffer.data());
  return 0;
}

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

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
