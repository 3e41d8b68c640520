// The process on POSIX hosts: the code offset, the command line, the break keys, the system
// log and the clock.

#include <dlfcn.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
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

// Runs only where no file is being written (the signals are blocked there), so ending the process
// leaves every file whole; only async-signal-safe calls.
void end_by_request(int signal, siginfo_t* info, void*) {
  // The break key typed at the terminal ends nothing, as it never has.
  if (signal == SIGINT && info != nullptr && info->si_code == SI_KERNEL) return;
  const char* line = signal == SIGTERM  ? "twincatch: ended by SIGTERM\n"
                     : signal == SIGHUP ? "twincatch: ended by SIGHUP\n"
                                        : "twincatch: ended by SIGINT\n";
  if (::isatty(STDOUT_FILENO) == 1) write_all(STDOUT_FILENO, g_terminal_bytes, g_terminal_length);
  write_all(STDERR_FILENO, line, std::strlen(line));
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
