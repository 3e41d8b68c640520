// A host that ends the door (SIGTERM, SIGHUP, a program's SIGINT), as hosts do when the caller
// hangs up: the run ends at once, as after a failure, but never between the bytes of a record:
// a request that comes while the register is held or a file is written ends the run right after.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/door_case.h"
#include "tests/support/door_texts.h"
#include "tests/support/node.h"

namespace twincatch_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Ended {
  int status = -1;
  double seconds = 0;
};

Ended wait_for(pid_t door, Clock::time_point since) {
  Ended ended;
  ::waitpid(door, &ended.status, 0);
  ended.seconds = std::chrono::duration<double>(Clock::now() - since).count();
  return ended;
}

struct Request {
  int signal;
  const char* name;
};
constexpr Request kRequests[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};

// Waiting for another node's lock on the register, the door holds nothing yet: a request ends
// it at once, with nothing written.
TEST(RunEnding, ARequestWhileNothingIsWrittenEndsTheRunAtOnce) {
  for (const Request& request : kRequests) {
    SCOPED_TRACE(request.name);
    Node node;
    const Files before = node_files(kOlderRecord);
    node.write_files(before);
    const HeldLock lock(node.path("numbers.dat"), Hold::exclusive, 5s);
    ASSERT_TRUE(lock.holding());
    RunOptions options;
    options.faketime = kAt1405;
    options.standard_error = node.outside("err");
    const pid_t door = node.start({"door.cfg"}, options);
    std::this_thread::sleep_for(300ms);
    const Clock::time_point sent = Clock::now();
    ::kill(door, request.signal);
    const Ended ended = wait_for(door, sent);
    ASSERT_TRUE(WIFEXITED(ended.status)) << "signal " << WTERMSIG(ended.status);
    EXPECT_EQ(WEXITSTATUS(ended.status), 0);
    EXPECT_LT(ended.seconds, 0.5) << "the run waited on";
    EXPECT_EQ(read_bytes(node.outside("err")),
              std::string("twincatch: ended by ") + request.name + "\n");
    expect_files(node, before);
  }
}

// The door appends the catch record while another node holds CAUGHT.LOG for a moment: a request
// that comes during that wait ends the run right after the record, before the notice.
TEST(RunEnding, ARequestWhileAFileIsWrittenEndsTheRunRightAfterIt) {
  Node node;
  Files before = node_files(new_user_record(Caller{}));
  before["caught.log"] = kOlderCatch;
  before["NOTICE.TXT"] = kOlderNotice;
  node.write_files(before);
  const HeldLock lock(node.path("caught.log"), Hold::exclusive, 600ms);
  ASSERT_TRUE(lock.holding());
  RunOptions options;
  options.faketime = kAt1405;
  options.standard_error = node.outside("err");
  const pid_t door = node.start({"door.cfg"}, options);
  std::this_thread::sleep_for(200ms);
  ::kill(door, SIGTERM);
  const Ended ended = wait_for(door, Clock::now());
  ASSERT_TRUE(WIFEXITED(ended.status)) << "signal " << WTERMSIG(ended.status);
  EXPECT_EQ(WEXITSTATUS(ended.status), 0);
  EXPECT_EQ(with_catch_lines_cut(read_bytes(node.outside("err"))),
            std::string(kCaughtLineCut) + "twincatch: ended by SIGTERM\n");
  expect_files(node, with(before, "caught.log", kOlderCatch + catch_record(Caller{})));
}

// The register is held from the scan to the new-user record. The door is kept inside the hold by
// its console: the new-user message, written between the two, goes to a FIFO that is full until
// the test reads it. A hang-up then still gets the caller recorded.
TEST(RunEnding, ARequestWhileTheRegisterIsHeldEndsTheRunAfterTheRecord) {
  Node node;
  Caller caller;
  caller.name = std::string(8000, 'N');  // a console line longer than the FIFO holds
  const Files before = node_files(kOlderRecord, "N", caller);
  node.write_files(before);
  const std::string console = node.outside("console");
  ASSERT_EQ(::mkfifo(console.c_str(), 0600), 0);
  const int reader = ::open(console.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_GT(::fcntl(reader, F_SETPIPE_SZ, 4096), 0);
  RunOptions options;
  options.faketime = kAt1405;
  options.standard_output = console;
  options.standard_error = node.outside("err");
  const pid_t door = node.start({"door.cfg"}, options);
  std::this_thread::sleep_for(400ms);
  ::kill(door, SIGHUP);
  std::this_thread::sleep_for(100ms);
  std::string shown;
  ::fcntl(reader, F_SETFL, 0);
  char block[4096];
  for (ssize_t n; (n = ::read(reader, block, sizeof block)) > 0;) shown.append(block, n);
  ::close(reader);
  const Ended ended = wait_for(door, Clock::now());
  ASSERT_TRUE(WIFEXITED(ended.status)) << "signal " << WTERMSIG(ended.status);
  EXPECT_EQ(WEXITSTATUS(ended.status), 0);
  EXPECT_NE(shown.find(kNewUserText), std::string::npos);
  EXPECT_EQ(read_bytes(node.outside("err")), "twincatch: ended by SIGHUP\n");
  expect_files(node, with(before, "numbers.dat", kOlderRecord + new_user_record(caller)));
}

// SIGQUIT, the break key's other signal, ends nothing; the terminal's own break key (a SIGINT
// from the kernel) is the tmux test's.
TEST(RunEnding, QuitEndsNothing) {
  Node node;
  const Files before = node_files(kOlderRecord);
  node.write_files(before);
  const HeldLock lock(node.path("numbers.dat"), Hold::exclusive, 600ms);
  ASSERT_TRUE(lock.holding());
  RunOptions options;
  options.faketime = kAt1405;
  const pid_t door = node.start({"door.cfg"}, options);
  std::this_thread::sleep_for(200ms);
  ::kill(door, SIGQUIT);
  const Ended ended = wait_for(door, Clock::now());
  ASSERT_TRUE(WIFEXITED(ended.status)) << "signal " << WTERMSIG(ended.status);
  expect_files(node, with(before, "numbers.dat", kOlderRecord + new_user_record(Caller{})));
}

}  // namespace
}  // namespace twincatch_test
