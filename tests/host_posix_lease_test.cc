// A file another program holds a lease on (as an NFS server's delegation to a client is held on
// the server's own file) is opened once the lease is given back, as any open waits for it: the
// door's own open never turns the lease into a refusal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/support/node.h"
#include "textio/host/host.h"
#include "textio/host/host_system.h"

namespace textio::host {
namespace {

int g_leased = -1;

// The lease holder gives its lease back as soon as an open asks it to, as a client returns its
// delegation.
void give_lease_back(int) { ::fcntl(g_leased, F_SETLEASE, F_UNLCK); }

// Forks a process holding a read lease on `path`; returns its id once the lease is held, or -1
// where this file system or process may take none.
pid_t hold_lease(const std::string& path) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    g_leased = ::open(path.c_str(), O_RDONLY);
    ::signal(SIGIO, give_lease_back);
    const char held = g_leased >= 0 && ::fcntl(g_leased, F_SETLEASE, F_RDLCK) == 0 ? 'y' : 'n';
    if (::write(ready[1], &held, 1) != 1 || held != 'y') ::_exit(1);
    for (int i = 0; i < 100; ++i) ::usleep(100000);
    ::_exit(0);
  }
  ::close(ready[1]);
  char held = 'n';
  const bool told = child > 0 && ::read(ready[0], &held, 1) == 1;
  ::close(ready[0]);
  if (told && held == 'y') return child;
  if (child > 0) ::waitpid(child, nullptr, 0);
  return -1;
}

TEST(HostPosixLease, AFileUnderAnotherProgramsLeaseIsOpenedOnceItIsGivenBack) {
  twincatch_test::Node node;
  node.write_file("caught.log", "x\r\n");
  const std::string path = node.path("caught.log");
  const pid_t holder = hold_lease(path);
  if (holder < 0) GTEST_SKIP() << "no lease can be taken on a file in " << node.path("");

  OpenFile file;
  const Error error = open_file(path, FileAccess::read_write, Sharing::compatibility, &file);
  EXPECT_EQ(error, kSuccess);
  if (error == kSuccess) close_file(file.handle);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
}

}  // namespace
}  // namespace textio::host
