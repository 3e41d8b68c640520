// twincatch-import takes the register as a door takes it, from its scan to its records: another
// node's hold is waited out for about a second, as the door waits, and a longer one stops the
// import with the door's Permission denied before anything is written. On both builds: on
// Windows the other node is another Windows program under wine (HeldLock).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "import/import.h"
#include "tests/support/door_case.h"
#include "tests/support/door_texts.h"
#include "tests/support/node.h"
#include "textio/channels.h"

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
  RunResult run;
  {
    const HeldLock lock(node.path("numbers.dat"), Hold::exclusive, std::chrono::seconds(3));
    ASSERT_TRUE(lock.holding());
    run = run_import(node);
  }
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.standard_error, "twincatch-import: opening the register \"numbers.dat\" (" +
                                    node.path("numbers.dat") + "): Permission denied" +
                                    kMessageLineEnd);
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(read_bytes(node.path("numbers.dat")), kOtherRecord);
}

// Between the import's scan and its records, a door of another node with an imported phone
// (JANE ROE's 214-555-0134, Alice Able's on the WWIV board) waits, and does not record it: only
// the import's record is written, and the door catches the caller once the import is done.
TEST(ImportHold, NoDoorPassesBetweenTheScanAndTheRecords) {
  Node node;
  node.write_files(node_files(""));
  const std::vector<account_import::Account> accounts = account_import::read_user_base(
      account_import::HostKind::wwiv, testdata("user-bases/wwiv-5.9-user.lst"));
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(node.path(""));
  textio::Run import_run(textio::host::system_host());
  const account_import::RegisterKeys on_file = account_import::scan_register(import_run, true);
  const account_import::ImportPlan plan = account_import::plan_import(accounts, on_file, {});

  RunOptions options;
  options.faketime = kAt1405;
  const RunResult waited = node.run({"door.cfg"}, options);
  EXPECT_EQ(with_location_masked(waited.standard_output),
            kBannerOutput + report_output("Permission denied"));
  EXPECT_EQ(read_bytes(node.path("NUMBERS.DAT")), "");

  account_import::append_records(import_run, plan.to_add);
  const std::string imported = read_bytes(node.path("NUMBERS.DAT"));
  EXPECT_EQ(imported.find("214-555-0134"), imported.rfind("214-555-0134")) << imported;
  const RunResult caught = node.run({"door.cfg"}, options);
  EXPECT_EQ(caught.standard_output, kBannerOutput + caught_output("JANE ROE"));
  EXPECT_EQ(read_bytes(node.path("NUMBERS.DAT")), imported);
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace twincatch_test
