// The calls of one machine of the shared-folder test, run inside a guest: the built door once
// per call, so many at a time, each with its own configuration and its standard streams in
// files, optionally each call started at its own moment of the wall clock (which the guests
// share with the host), so that the calls of two machines meet at the same instant.
//
//   netfs_caller DOOR FOLDER OUTDIR PREFIX COUNT AT_ONCE [FIRST_START_MS GAP_MS]
//
// Call i (1 to COUNT) runs DOOR in FOLDER with "RUNS\<PREFIX><i>\C.CFG" as its command tail;
// its output goes to OUTDIR/<PREFIX><i>.out and .err, and OUTDIR/<PREFIX>.runs gets the line
// "i status started_us ended_us" (status: the exit status, or 1000 + the signal that ended it;
// times in microseconds of the wall clock). A run still going after a minute is killed.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

constexpr long long kRunLimitMicroseconds = 60LL * 1000 * 1000;
// How close to its moment a timed call is waited for without looking after the running ones.
constexpr long long kOnTimeMicroseconds = 5 * 1000;

long long now_microseconds() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return t.tv_sec * 1000000LL + t.tv_nsec / 1000;
}

void sleep_until(long long when_us) {
  for (long long now = now_microseconds(); now < when_us; now = now_microseconds()) {
    const long long left = when_us - now;
    timespec pause{static_cast<time_t>(left / 1000000), static_cast<long>(left % 1000000) * 1000};
    ::nanosleep(&pause, nullptr);
  }
}

struct Running {
  int call;
  long long started;
};

pid_t start(const std::string& door, const std::string& folder, const std::string& out,
            const std::string& prefix, int call) {
  const std::string tail = "RUNS\\" + prefix + std::to_string(call) + "\\C.CFG";
  const std::string base = out + "/" + prefix + std::to_string(call);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  const int in = ::open("/dev/null", O_RDONLY);
  const int stdout_file = ::open((base + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int stderr_file = ::open((base + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || stdout_file < 0 || stderr_file < 0 || ::chdir(folder.c_str()) != 0) _exit(126);
  ::dup2(in, 0);
  ::dup2(stdout_file, 1);
  ::dup2(stderr_file, 2);
  ::execl(door.c_str(), door.c_str(), tail.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7 && argc != 9) {
    std::fprintf(stderr,
                 "usage: netfs_caller DOOR FOLDER OUTDIR PREFIX COUNT AT_ONCE "
                 "[FIRST_START_MS GAP_MS]\n");
    return 2;
  }
  const std::string door = argv[1], folder = argv[2], out = argv[3], prefix = argv[4];
  const int count = std::atoi(argv[5]);
  const int at_once = std::atoi(argv[6]);
  const bool timed = argc == 9;
  const long long first_start_us = timed ? std::atoll(argv[7]) * 1000 : 0;
  const long long gap_us = timed ? std::atoll(argv[8]) * 1000 : 0;

  FILE* runs = std::fopen((out + "/" + prefix + ".runs").c_str(), "w");
  if (runs == nullptr) return 1;
  std::map<pid_t, Running> running;
  int next = 1;
  while (next <= count || !running.empty()) {
    while (next <= count && static_cast<int>(running.size()) < at_once) {
      const long long moment = first_start_us + (next - 1) * gap_us;
      if (timed && now_microseconds() < moment - kOnTimeMicroseconds) break;
      if (timed) sleep_until(moment);
      const long long started = now_microseconds();
      const pid_t pid = start(door, folder, out, prefix, next);
      if (pid < 0) return 1;
      running[pid] = {next++, started};
    }
    int status = 0;
    const pid_t done = ::waitpid(-1, &status, running.empty() ? 0 : WNOHANG);
    if (done > 0 && running.contains(done)) {
      const Running r = running.at(done);
      running.erase(done);
      const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
      std::fprintf(runs, "%d %d %lld %lld\n", r.call, code, r.started, now_microseconds());
      std::fflush(runs);
      continue;
    }
    const long long now = now_microseconds();
    for (const auto& [pid, r] : running) {
      if (now - r.started > kRunLimitMicroseconds) ::kill(pid, SIGKILL);
    }
    timespec pause{0, 2 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
  return std::fclose(runs) == 0 ? 0 : 1;
}
