// The process on POSIX hosts: the code offset, the command line, the break keys, the system
// log and the clock.

#include <dlfcn.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "textio/host/host.h"
#include "textio/host/host_posix_internal.h"

namespace textio::host {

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

void ignore_break_keys() {
  ::signal(SIGINT, SIG_IGN);  // until end_on_request tells the break key from a program's SIGINT
  ::signal(SIGQUIT, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
  // A file-size limit then refuses the write (EFBIG, "Disk full") instead of killing the door.
  ::signal(SIGXFSZ, SIG_IGN);
}

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};
int g_ending_held_off = 0;
char g_terminal_bytes[64];
std::size_t g_terminal_length = 0;

void write_all(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

// The local clock's offset from UTC when the run began, for the time of the system log's line
// about an ending: the time zone's rules cannot be read in a signal handler.
long g_utc_offset_seconds = 0;

// Appends `text` to the line being built in `line` (of `capacity`) at `*length`.
void append(char* line, std::size_t capacity, std::size_t* length, const char* text) {
  while (*text != '\0' && *length + 1 < capacity) line[(*length)++] = *text++;
}

void append_number(char* line, std::size_t capacity, std::size_t* length, long number, int width,
                   char pad) {
  char digits[24];
  int count = 0;
  do digits[count++] = static_cast<char>('0' + number % 10);
  while ((number /= 10) > 0 && count < 23);
  while (count < width) digits[count++] = pad;
  while (count > 0 && *length + 1 < capacity) line[(*length)++] = digits[--count];
}

// The system log's line that a request ended the run, as syslog(3) would send it (facility user,
// a warning, the ident and process id), made and sent with async-signal-safe calls only, which
// syslog(3) is not: the datagram to /dev/log, lost without a word where there is none.
void log_ending(const char* what) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const long long local = static_cast<long long>(now.tv_sec) + g_utc_offset_seconds;
  long long days = local / 86400;
  long long seconds = local % 86400;
  if (seconds < 0) {
    seconds += 86400;
    --days;
  }
  // The civil date of a day count from 1970-01-01 (H. Hinnant's days_from_civil, reversed).
  const long long shifted = days + 719468;
  const long long era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
  const long long of_era = shifted - era * 146097;
  const long long year_of_era = (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
  const long long day_of_year = of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const long long month_index = (5 * day_of_year + 2) / 153;  // from March
  const long day = static_cast<long>(day_of_year - (153 * month_index + 2) / 5 + 1);
  const int month = static_cast<int>(month_index < 10 ? month_index + 2 : month_index - 10);

  char line[256];
  std::size_t length = 0;
  append(line, sizeof line, &length, "<12>");  // LOG_USER | LOG_WARNING
  append(line, sizeof line, &length, kMonths[month]);
  append(line, sizeof line, &length, " ");
  append_number(line, sizeof line, &length, day, 2, ' ');
  append(line, sizeof line, &length, " ");
  append_number(line, sizeof line, &length, static_cast<long>(seconds / 3600), 2, '0');
  append(line, sizeof line, &length, ":");
  append_number(line, sizeof line, &length, static_cast<long>(seconds / 60 % 60), 2, '0');
  append(line, sizeof line, &length, ":");
  append_number(line, sizeof line, &length, static_cast<long>(seconds % 60), 2, '0');
  append(line, sizeof line, &length, " twincatch[");
  append_number(line, sizeof line, &length, static_cast<long>(::getpid()), 1, '0');
  append(line, sizeof line, &length, "]: ");
  append(line, sizeof line, &length, what);

  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  constexpr char kLogPath[] = "/dev/log";
  static_assert(sizeof kLogPath <= sizeof address.sun_path);
  for (std::size_t i = 0; i < sizeof kLogPath; ++i) address.sun_path[i] = kLogPath[i];
  ::sendto(fd, line, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
           sizeof address);
  ::close(fd);
}

// Runs only where no file is being written (the signals are blocked there), so ending the process
// leaves every file whole; only async-signal-safe calls.
void end_by_request(int signal, siginfo_t* info, void*) {
  // The break key typed at the terminal ends nothing, as it never has.
  if (signal == SIGINT && info != nullptr && info->si_code == SI_KERNEL) return;
  const char* what = signal == SIGTERM  ? "ended by SIGTERM"
                     : signal == SIGHUP ? "ended by SIGHUP"
                                        : "ended by SIGINT";
  if (::isatty(STDOUT_FILENO) == 1) write_all(STDOUT_FILENO, g_terminal_bytes, g_terminal_length);
  char line[64];
  std::size_t length = 0;
  append(line, sizeof line, &length, "twincatch: ");
  append(line, sizeof line, &length, what);
  append(line, sizeof line, &length, "\n");
  write_all(STDERR_FILENO, line, length);
  log_ending(what);
  ::_exit(0);
}

void set_ending_blocked(bool blocked) {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEndingSignals) sigaddset(&set, signal);
  ::sigprocmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

}  // namespace

void end_on_request() {
  const time_t now = ::time(nullptr);
  tm local{};
  if (::localtime_r(&now, &local) != nullptr) g_utc_offset_seconds = local.tm_gmtoff;
  struct sigaction action {};
  action.sa_sigaction = end_by_request;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal : kEndingSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kEndingSignals) ::sigaction(signal, &action, nullptr);
}

void hold_off_ending() {
  if (g_ending_held_off++ == 0) set_ending_blocked(true);
}

void let_ending_in() {
  // A request that came meanwhile ends the run in here.
  if (--g_ending_held_off == 0) set_ending_blocked(false);
}

void set_ending_terminal_bytes(std::string_view bytes) {
  g_terminal_length = std::min(bytes.size(), sizeof g_terminal_bytes);
  bytes.copy(g_terminal_bytes, g_terminal_length);
}

// --- system log ----------------------------------------------------------------------

void write_system_log(SystemLogPriority priority, std::string_view message) {
  // Opened and closed around the one message: the door logs at most a few lines a run.
  ::openlog("twincatch", LOG_PID, LOG_USER);
  int level = LOG_NOTICE;
  if (priority == SystemLogPriority::error) level = LOG_ERR;
  if (priority == SystemLogPriority::warning) level = LOG_WARNING;
  ::syslog(level, "%.*s", static_cast<int>(message.size()), message.data());
  ::closelog();
}

// --- clock -----------------------------------------------------------------------------

namespace {

LocalTime time_of(const tm& local) {
  LocalTime time{};
  time.year = local.tm_year + 1900;
  time.month = local.tm_mon + 1;
  time.day = local.tm_mday;
  time.hours = local.tm_hour;
  time.minutes = local.tm_min;
  time.seconds = local.tm_sec;
  return time;
}

}  // namespace

LocalTime local_time() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  ::localtime_r(&now.tv_sec, &local);
  LocalTime time = time_of(local);
  time.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
  return time;
}

LocalTime local_time_of_utc(const LocalTime& utc) {
  tm universal{};
  universal.tm_year = utc.year - 1900;
  universal.tm_mon = utc.month - 1;
  universal.tm_mday = utc.day;
  universal.tm_hour = utc.hours;
  universal.tm_min = utc.minutes;
  universal.tm_sec = utc.seconds;
  const time_t moment = ::timegm(&universal);
  tm local{};
  if (moment == static_cast<time_t>(-1) || ::localtime_r(&moment, &local) == nullptr) return utc;
  return time_of(local);
}

std::uint64_t steady_milliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
         static_cast<std::uint64_t>(now.tv_nsec / 1'000'000);
}

void sleep_milliseconds(int milliseconds) { posix::pause_milliseconds(milliseconds); }

}  // namespace textio::host
