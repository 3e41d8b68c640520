// The standard streams and the terminal on POSIX hosts.

#include <fcntl.h>
#include <grp.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>

#include "textio/host/host.h"
#include "textio/host/host_posix_internal.h"

namespace textio::host {
namespace {

using posix::fd_of;
using posix::pause_milliseconds;

constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

}  // namespace

// --- standard streams and the terminal -------------------------------------------------

void keep_standard_streams_open() {
  for (int fd = kStandardInput; fd <= kStandardError; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", fd == kStandardInput ? O_RDONLY : O_WRONLY);
    if (opened != -1 && opened != fd) ::close(opened);  // a lower number was free: not ours
  }
}

Handle standard_input() { return static_cast<Handle>(kStandardInput); }
Handle standard_output() { return static_cast<Handle>(kStandardOutput); }
Handle standard_error() { return static_cast<Handle>(kStandardError); }

bool is_terminal(Handle handle) { return ::isatty(fd_of(handle)) == 1; }

std::string_view message_line_end() { return "\n"; }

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

bool write_bytes(Handle handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_of(handle), bytes.data(), bytes.size());
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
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

}  // namespace textio::host
