// Another node's door holding a shared file: the run waits up to about a second for it, then
// reports Permission denied as before, so a caller is not let through unchecked by a collision
// that ends a moment later.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>

#include "tests/support/node.h"

namespace twincatch_test {
namespace {

using Clock = std::chrono::steady_clock;
using Files = std::map<std::string, std::string>;

const std::string kConfiguration = "DOOR.SYS\r\nNOTICE.TXT\r\nLOCKOUT.TXT\r\n\r\nN\r\n\r\n\r\n";
const std::string kOtherRecord = "111-111-1111 EARLIER CALLER of TULSA, OK at 09:30 on 02-14\r\n";
const std::string kJaneRecord = "214-555-0134 JANE ROE of DALLAS, TX at 14:05 on 03-07\r\n";
const std::string kJaneNewUser =
    "\r\nJANE ROE is a legitmate new user.  Adding to phone # to NUMBERS.DAT.\r\n";
const std::string kJaneCaught =
    "\r\nJANE ROE already has an account!!!!!  Adding record to CAUGHT.LOG.\r\n";
const std::string kPermissionDenied =
    "\r\nPermission denied in module Vaze0001 at address XXXX:XXXX\r\n";

// A process that holds an exclusive lock on a file of the node, as a node's door does while it
// appends, and lets it go after `hold`.
class LockHolder {
 public:
  LockHolder(const std::string& path, std::chrono::milliseconds hold) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      const int fd = ::open(path.c_str(), O_RDWR);
      const char ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
      (void)!::write(ready[1], &ok, 1);
      ::usleep(static_cast<useconds_t>(hold.count() * 1000));
      ::_exit(0);
    }
    ::close(ready[1]);
    char ok = 'n';
    (void)!::read(ready[0], &ok, 1);
    ::close(ready[0]);
    holding_ = ok == 'y';
  }
  ~LockHolder() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);  // the test has seen what it needed
    ::waitpid(pid_, nullptr, 0);
  }
  bool holding() const { return holding_; }

 private:
  pid_t pid_ = -1;
  bool holding_ = false;
};

struct Timed {
  RunResult result;
  double seconds;
};

Timed run_door(const Node& node) {
  RunOptions options;
  options.faketime = "@2001-03-07 14:05:00";
  const Clock::time_point start = Clock::now();
  RunResult result = node.run({"door.cfg"}, options);
  return {result, std::chrono::duration<double>(Clock::now() - start).count()};
}

Files jane_node(const std::string& register_bytes) {
  return {{"door.cfg", kConfiguration},
          {"DOOR.SYS", testdata("door/DOOR.SYS")},
          {"numbers.dat", register_bytes}};
}

void write_all(const Node& node, const Files& files) {
  for (const auto& [name, bytes] : files) node.write_file(name, bytes);
}

TEST(LockWaitTest, ALockLetGoWithinASecondIsWaitedFor) {
  Node node;
  const Files before = jane_node(kOtherRecord);
  write_all(node, before);
  LockHolder holder(node.path("numbers.dat"), std::chrono::milliseconds(200));
  ASSERT_TRUE(holder.holding());
  const Timed run = run_door(node);
  EXPECT_EQ(run.result.standard_output, kJaneNewUser);
  EXPECT_EQ(run.result.standard_error, "");
  Files after = before;
  after["numbers.dat"] = kOtherRecord + kJaneRecord;
  expect_files(node, after);
}

// The catch record's append, whose open procedure tries a second time write-only after a refusal:
// the whole open still gives up after about a second.
TEST(LockWaitTest, ALockHeldLongerGivesPermissionDeniedAfterAboutASecond) {
  Node node;
  const std::string caught_by = "214-555-0134 JANE ROE of DALLAS, TX at 09:30 on 02-14\r\n";
  Files before = jane_node(caught_by);
  before["caught.log"] = "";
  write_all(node, before);
  LockHolder holder(node.path("caught.log"), std::chrono::seconds(3));
  ASSERT_TRUE(holder.holding());
  const Timed run = run_door(node);
  EXPECT_EQ(with_location_masked(run.result.standard_output), kJaneCaught + kPermissionDenied);
  EXPECT_GE(run.seconds, 0.9);
  EXPECT_LT(run.seconds, 2.5);
  expect_files(node, before);
}

}  // namespace
}  // namespace twincatch_test
