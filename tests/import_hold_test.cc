// twincatch-import takes the register as a door takes it, from its scan to its records: another
// node's hold is waited out for about a second, as the door waits, and a longer one stops the
// import with the door's Permission denied before anything is written.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/node.h"

namespace twincatch_test {
namespace {

const std::string kOtherRecord = "111-111-1111 EARLIER CALLER of TULSA, OK at 09:30 on 02-14\r\n";

RunResult run_import(const Node& node) {
  RunOptions options;
  options.binary = TWINCATCH_IMPORT_BINARY;
  return node.run({"--write", "wwiv", "user.lst"}, options);
}

TEST(ImportHold, AnotherNodesHoldIsWaitedOutLikeTheDoorWaits) {
  Node node;
  node.write_files(
      {{"numbers.dat", kOtherRecord}, {"user.lst", testdata("user-bases/wwiv-5.9-user.lst")}});
  {
    const HeldLock lock(node.path("numbers.dat"), Hold::exclusive, std::chrono::milliseconds(200));
    ASSERT_TRUE(lock.holding());
    const RunResult run = run_import(node);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_status, 0) << run.standard_error;
  }
  const std::string written = read_bytes(node.path("numbers.dat"));
  EXPECT_TRUE(written.starts_with(kOtherRecord + "972-555-0100 Sam Sysop of Dallas, TX at 00:00"))
      << written;

  node.write_files({{"numbers.dat", kOtherRecord}});
  const HeldLock lock(node.path("numbers.dat"), Hold::exclusive, std::chrono::seconds(3));
  ASSERT_TRUE(lock.holding());
  const RunResult run = run_import(node);
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.standard_error, "twincatch-import: opening the register \"numbers.dat\" (" +
                                    node.path("numbers.dat") + "): Permission denied\n");
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(read_bytes(node.path("numbers.dat")), kOtherRecord);
}

}  // namespace
}  // namespace twincatch_test
