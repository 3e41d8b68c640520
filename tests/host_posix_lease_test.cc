// A file that another program holds a lease on, as a kernel NFS server holds one for each
// delegation it gives a client and Samba for an oplock, is opened once the holder gives the
// lease back, not refused: on an NFS server's own node the door met this at every run that
// a client's delegation overlapped.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "tests/support/node.h"
#include "textio/host/host.h"
#include "textio/host/host_system.h"

namespace textio::host {
namespace {

constexpr auto kHeldFor = std::chrono::milliseconds(300);

// A child that holds a read lease on `path` and, asked to give it back, does so after
// kHeldFor. `ready` tells whether the lease was taken, and if not why.
class LeaseHolder {
 public:
  explicit LeaseHolder(const std::string& path) {
    int ends[2];
    if (::pipe(ends) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) hold(path, ends[1]);
    ::close(ends[1]);
    char answer[200] = {};
    const ssize_t n = ::read(ends[0], answer, sizeof answer - 1);
    ::close(ends[0]);
    why_not_ = n > 0 ? std::string(answer, static_cast<std::size_t>(n)) : "no answer";
    if (why_not_ == "held") why_not_.clear();
  }
  ~LeaseHolder() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  LeaseHolder(const LeaseHolder&) = delete;
  LeaseHolder& operator=(const LeaseHolder&) = delete;

  const std::string& why_not() const { return why_not_; }
  // The child's status once it has ended: 0 when it was asked for the lease and gave it back.
  int ended() {
    int status = -1;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  [[noreturn]] static void hold(const std::string& path, int answer) {
    sigset_t asked;
    sigemptyset(&asked);
    sigaddset(&asked, SIGIO);  // the kernel's signal that the lease is wanted back
    sigprocmask(SIG_BLOCK, &asked, nullptr);
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0 || ::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
      const std::string why = std::string("no lease here: ") + std::strerror(errno);
      (void)!::write(answer, why.data(), why.size());
      ::_exit(3);
    }
    (void)!::write(answer, "held", 4);
    const timespec at_most = {10, 0};
    if (sigtimedwait(&asked, nullptr, &at_most) != SIGIO) ::_exit(2);
    ::usleep(static_cast<useconds_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(kHeldFor).count()));
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    ::_exit(0);
  }

  pid_t pid_ = -1;
  std::string why_not_ = "not started";
};

TEST(HostPosixLease, AFileUnderAnotherProgramsLeaseOpensWhenTheLeaseIsGivenBack) {
  twincatch_test::Node node;
  node.write_file("numbers.dat", "214-555-0134 JANE ROE of DALLAS, TX at 14:05 on 03-07\r\n");
  const std::string path = node.path("numbers.dat");
  LeaseHolder holder(path);
  if (!holder.why_not().empty()) GTEST_SKIP() << holder.why_not();

  const auto asked = std::chrono::steady_clock::now();
  OpenFile file;
  const Error opened = open_file(path, FileAccess::read_write, Sharing::compatibility, &file);
  const auto waited = std::chrono::steady_clock::now() - asked;
  ASSERT_EQ(opened, kSuccess);
  close_file(file.handle);
  EXPECT_EQ(holder.ended(), 0) << "the holder was not asked for its lease";
  EXPECT_GE(waited, kHeldFor);
}

}  // namespace
}  // namespace textio::host
