// Another node's door holding a shared file: the run waits up to about a second for it, then
// reports Permission denied as before, so a caller is not let through unchecked by a collision
// that ends a moment later. On both builds: on Windows the holder is another Windows program
// under wine (HeldLock); the record lock of an NFS server is POSIX's alone.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/door_case.h"
#include "tests/support/door_texts.h"
#include "tests/support/node.h"

namespace twincatch_test {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kOtherRecord = "111-111-1111 EARLIER CALLER of TULSA, OK at 09:30 on 02-14\r\n";

struct Timed {
  RunResult result;
  double seconds;
};

Timed run_door(const Node& node) {
  RunOptions options;
  options.faketime = kAt1405;
  const Clock::time_point start = Clock::now();
  RunResult result = node.run({"door.cfg"}, options);
  return {result, std::chrono::duration<double>(Clock::now() - start).count()};
}

TEST(LockWaitTest, ALockLetGoWithinASecondIsWaitedFor) {
  Node node;
  const Files before = node_files(kOtherRecord);
  node.write_files(before);
  const HeldLock lock(node.path("numbers.dat"), Hold::exclusive, std::chrono::milliseconds(200));
  ASSERT_TRUE(lock.holding());
  const Timed run = run_door(node);
  expect_run(node, run.result, kBannerOutput + new_user_output("JANE ROE"),
             with(before, "numbers.dat", kOtherRecord + new_user_record(Caller{})));
}

#ifndef _WIN32
// A record lock of another program, as the NFS server holds one for a client on another machine
// that has the file: a door on the server's own folder waits for it as for a flock, then gives
// up after about a second.
TEST(LockWaitTest, ARecordLockIsWaitedForLikeAFlock) {
  Node node;
  const Files before = node_files(kOtherRecord);
  node.write_files(before);
  {
    const HeldLock lock(node.path("numbers.dat"), Hold::record, std::chrono::milliseconds(200));
    ASSERT_TRUE(lock.holding());
    const Timed run = run_door(node);
    expect_run(node, run.result, kBannerOutput + new_user_output("JANE ROE"),
               with(before, "numbers.dat", kOtherRecord + new_user_record(Caller{})));
    EXPECT_GE(run.seconds, 0.15) << "the door did not wait for the record lock";
  }
  node.write_files(before);
  const HeldLock lock(node.path("numbers.dat"), Hold::record, std::chrono::seconds(3));
  ASSERT_TRUE(lock.holding());
  const Timed run = run_door(node);
  expect_run(node, run.result, kBannerOutput + report_output("Permission denied"), before);
  EXPECT_GE(run.seconds, 0.9);
  EXPECT_LT(run.seconds, 2.5);
}

#endif

// The catch record's append, whose open procedure tries a second time write-only after a refusal:
// the whole open still gives up after about a second.
TEST(LockWaitTest, ALockHeldLongerGivesPermissionDeniedAfterAboutASecond) {
  Node node;
  const std::string caught_by = "214-555-0134 JANE ROE of DALLAS, TX at 09:30 on 02-14\r\n";
  Files before = node_files(caught_by);
  before["caught.log"] = "";
  node.write_files(before);
  const HeldLock lock(node.path("caught.log"), Hold::exclusive, std::chrono::seconds(3));
  ASSERT_TRUE(lock.holding());
  const Timed run = run_door(node);
  expect_run(node, run.result,
             kBannerOutput + caught_output("JANE ROE") + report_output("Permission denied"),
             before);
  EXPECT_GE(run.seconds, 0.9);
  EXPECT_LT(run.seconds, 2.5);
}

}  // namespace
}  // namespace twincatch_test
