// The process, the standard streams, the terminal and the clock on POSIX hosts.

#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <langinfo.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

#include "textio/host/host.h"

namespace textio::host {
namespace {

constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

int fd_of(Handle handle) { return static_cast<int>(handle); }

void pause_milliseconds(long milliseconds) {
  timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1'000'000};
  while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

}  // namespace

// --- process ---------------------------------------------------------------------------

Error act_as_user(std::string_view name) {
  const std::string user(name);
  const struct passwd* entry = ::getpwnam(user.c_str());
  if (entry == nullptr) return kFileNotFound;
  const uid_t uid = entry->pw_uid;
  const gid_t gid = entry->pw_gid;
  if (uid == ::geteuid() && gid == ::getegid()) return kSuccess;
  int count = 0;
  ::getgrouplist(user.c_str(), gid, nullptr, &count);
  std::vector<gid_t> groups(static_cast<std::size_t>(count > 0 ? count : 1));
  if (::getgrouplist(user.c_str(), gid, groups.data(), &count) < 0) count = 0;
  groups.resize(static_cast<std::size_t>(count));
  // The groups first: once the user id is no longer root, they cannot be changed.
  if (::setgroups(groups.size(), groups.data()) != 0 || ::setegid(gid) != 0 ||
      ::seteuid(uid) != 0) {
    return kAccessDenied;
  }
  return kSuccess;
}

bool acting_as_administrator() { return ::geteuid() == 0; }

std::string acting_user_name() {
  const struct passwd* entry = ::getpwuid(::geteuid());
  return entry != nullptr ? std::string(entry->pw_name) : std::to_string(::geteuid());
}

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

void keep_standard_streams_open() {
  for (int fd = kStandardInput; fd <= kStandardError; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", fd == kStandardInput ? O_RDONLY : O_WRONLY);
    if (opened != -1 && opened != fd) ::close(opened);  // a lower number was free: not ours
  }
}

void ignore_break_keys() {
  ::signal(SIGINT, SIG_IGN);
  ::signal(SIGQUIT, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
  // A file-size limit then refuses the write (EFBIG, "Disk full") instead of killing the door.
  ::signal(SIGXFSZ, SIG_IGN);
}

// --- standard streams and the terminal -------------------------------------------------

Handle standard_input() { return static_cast<Handle>(kStandardInput); }
Handle standard_output() { return static_cast<Handle>(kStandardOutput); }
Handle standard_error() { return static_cast<Handle>(kStandardError); }

bool is_terminal(Handle handle) { return ::isatty(fd_of(handle)) == 1; }

bool same_file(Handle a, Handle b) {
  struct stat st_a {};
  struct stat st_b {};
  if (::fstat(fd_of(a), &st_a) != 0 || ::fstat(fd_of(b), &st_b) != 0) return false;
  return st_a.st_dev == st_b.st_dev && st_a.st_ino == st_b.st_ino;
}

// A terminal takes the escape sequences as they are; the locale's character set says whether
// it shows UTF-8.
bool start_terminal(Handle) {
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  const std::string_view codeset = ::nl_langinfo(CODESET);
  return codeset == "UTF-8";
}

void end_terminal(Handle) {}  // start_terminal changed nothing of the terminal

bool terminal_size(Handle handle, int& rows, int& columns) {
  winsize size{};
  if (::ioctl(fd_of(handle), TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return false;
  }
  rows = size.ws_row;
  columns = size.ws_col;
  return true;
}

void write_bytes(Handle handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_of(handle), bytes.data(), bytes.size());
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void wait_for_key(Handle input) {
  constexpr long kTypeAheadPause = 100;  // lets a key pressed with the report go by
  constexpr long kRestOfKeyPause = 50;   // the rest of a key's escape sequence arrives at once
  const int fd = fd_of(input);
  termios saved{};
  const bool have_mode = ::tcgetattr(fd, &saved) == 0;
  if (have_mode) {
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &raw);
  }
  pause_milliseconds(kTypeAheadPause);
  ::tcflush(fd, TCIFLUSH);
  char key = 0;
  while (::read(fd, &key, 1) < 0 && errno == EINTR) {
  }
  // An arrow or function key sends several bytes: the rest must not reach whatever reads the
  // terminal after the door (a sysop's shell) as typed text.
  pause_milliseconds(kRestOfKeyPause);
  ::tcflush(fd, TCIFLUSH);
  if (have_mode) ::tcsetattr(fd, TCSANOW, &saved);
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

void sleep_milliseconds(int milliseconds) { pause_milliseconds(milliseconds); }

}  // namespace textio::host
