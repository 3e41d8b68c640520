// Every system call of the door on POSIX hosts.

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdint>

#include "textio/host.h"

namespace textio::host {

// --- process ---------------------------------------------------------------------------

std::uint32_t code_offset(const void* address) {
  Dl_info info{};
  // dladdr returns 0 when no loaded module holds the address. Subtracting the load base gives an
  // offset that stays the same wherever the module is loaded; 0 means unknown.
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
  // No descriptor leaks into a program started by exec, and opening a terminal device never makes
  // it the controlling terminal.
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
  // On failure the caller's fd is left as it was.
  if (result < 0) return errno;
  *fd = result;
  return 0;
}

int create_file(const std::string& path) {
  int fd;
  // Without O_TRUNC or O_EXCL an existing file keeps its content and still counts as success. The
  // umask narrows 0666.
  do fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  return ::close(fd) == 0 ? 0 : errno;
}

int read_file(int fd, char* buffer, std::size_t capacity, std::size_t* got) {
  ssize_t n;
  do n = ::read(fd, buffer, capacity);
  while (n < 0 && errno == EINTR);
  // Zero bytes is no error: success with a count of 0 is how the caller sees end of file. A count
  // below the capacity is also possible.
  if (n < 0) return errno;
  *got = static_cast<std::size_t>(n);
  return 0;
}

int write_file(int fd, const char* bytes, std::size_t count, std::size_t* taken) {
  *taken = 0;
  // One write may take only part: if 60 of 100 bytes go, the next round starts at byte 60 with 40
  // left. On an error, taken still tells how many went out.
  while (*taken < count) {
    const ssize_t n = ::write(fd, bytes + *taken, count - *taken);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // No progress without an error is reported as a full disk, otherwise the loop could spin
    // forever.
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
  // readdir returns null both at the end and on failure; only errno tells them apart. It is
  // cleared before each call because storing a name may change it.
  errno = 0;
  while (const struct dirent* entry = ::readdir(dir)) {
    // Entries come unsorted and include "." and "..".
    names->emplace_back(entry->d_name);
    errno = 0;
  }
  // Kept before closedir, which can overwrite errno.
  const int error = errno;
  ::closedir(dir);
  return error;
}

int lock_file(int fd, bool exclusive) {
  int result;
  // LOCK_NB never waits: a conflicting lock held elsewhere comes back at once as EWOULDBLOCK.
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

void keep_standard_streams_open() {
  for (int fd = kStandardInput; fd <= kStandardError; ++fd) {
    // F_GETFD merely probes; EBADF means the descriptor is closed.
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open returns the lowest free number. Going upwards from standard input, that is normally the
    // very one found closed, so a later file cannot land on a standard stream.
    const int opened = ::open("/dev/null", fd == kStandardInput ? O_RDONLY : O_WRONLY);
    if (opened != -1 && opened != fd) ::close(opened);  // a lower number was free: not ours
  }
}

bool terminal_size(int fd, int& rows, int& columns) {
  winsize size{};
  // Some terminals answer with a size of zero; that counts as unknown, and rows and columns stay
  // unchanged.
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
  rows = size.ws_row;
  columns = size.ws_col;
  return true;
}

void write_bytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    // Any failure drops the rest silently; the caller gets no result to check.
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

bool same_file(int fd_a, int fd_b) {
  struct stat a {};
  struct stat b {};
  if (::fstat(fd_a, &a) != 0 || ::fstat(fd_b, &b) != 0) return false;
  // An inode number is unique only within its device, so both must match.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void ignore_break_and_broken_pipe() {
  ::signal(SIGINT, SIG_IGN);
  ::signal(SIGQUIT, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
  // A file-size limit then refuses the write (EFBIG, "Disk full") instead of killing the door.
  ::signal(SIGXFSZ, SIG_IGN);
}

bool locale_is_utf8() {
  // Adopts the environment's locale; until then a program runs in the "C" locale and nl_langinfo
  // would describe that one.
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  const std::string_view codeset = ::nl_langinfo(CODESET);
  return codeset == "UTF-8";
}

void wait_for_key(int fd) {
  constexpr timespec kPause{0, 100'000'000};  // lets a key pressed with the report go by
  termios saved{};
  const bool have_mode = ::tcgetattr(fd, &saved) == 0;
  if (have_mode) {
    termios raw = saved;
    // Without ICANON a key arrives without Enter, and without ISIG Ctrl-C is a byte like any
    // other. The flush after the pause then drops keys typed earlier, so only a fresh one ends the
    // wait.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &raw);
  }
  ::nanosleep(&kPause, nullptr);
  ::tcflush(fd, TCIFLUSH);
  char key = 0;
  // Only an interrupted read is repeated; end of file or another error also ends the wait.
  while (::read(fd, &key, 1) < 0 && errno == EINTR) {
  }
  if (have_mode) ::tcsetattr(fd, TCSANOW, &saved);
}

// --- clock -----------------------------------------------------------------------------

LocalTime local_time() {
  // One reading serves both the calendar fields and the hundredths, so they belong to the same
  // second.
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  ::localtime_r(&now.tv_sec, &local);
  LocalTime time{};
  // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
  time.year = local.tm_year + 1900;
  time.month = local.tm_mon + 1;
  time.day = local.tm_mday;
  time.hours = local.tm_hour;
  time.minutes = local.tm_min;
  time.seconds = local.tm_sec;
  // Cut, not rounded, so it stays within 0 to 99: 987,654,321 ns gives 98.
  time.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
  return time;
}

}  // namespace textio::host
