// The door's open procedure and its writes in this process, over the in-memory host, on both
// builds: waits for another program that ends, a disk that fills up, a run killed at each of
// its calls. (The end-to-end tables run over it too: door_test.cc, failures_end_to_end_test.cc.)

#include "tests/support/memory_host.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/door_case.h"
#include "tests/support/door_texts.h"
#include "tests/support/memory_run.h"
#include "tests/support/rows.h"

namespace twincatch_test {
namespace {

namespace host = textio::host;

constexpr const char* kNode = "/node";

// JANE ROE's call as a new user (an older caller in the register) or caught (her own record
// in it), lockout on, in /node.
void set_up(MemoryHost& memory, const Files& files) {
  memory.set_current_folder(kNode);
  for (const auto& [name, bytes] : files) memory.add_file(std::string(kNode) + "/" + name, bytes);
}

std::string at(const char* name) { return std::string(kNode) + "/" + name; }

const std::string kNewUser = kBannerOutput + new_user_output("JANE ROE");

// Another node's door lets the file go before the door's wait is over: the open goes through.
struct LetGoCase {
  std::string name;
  const char* file;
  bool writes;  // the other program holds it for writing
  host::Error refusal;
};

void PrintTo(const LetGoCase& c, std::ostream* out) { *out << c.name; }

const LetGoCase kLetGoCases[] = {
    {"the register written by another program: the scan's open", "numbers.dat", true,
     host::kSharingViolation},
    {"the register read by another program: the record's append after the scan", "numbers.dat",
     false, host::kSharingViolation},
    {"the drop file locked by another program: a host with record locks", "DOOR.SYS", true,
     host::kLockViolation},
};

// One test per row: InMemory/AnOpenWaits.ForAnotherProgramToLetGo/<the row's name>.
class AnOpenWaits : public ::testing::TestWithParam<LetGoCase> {};
TEST_P(AnOpenWaits, ForAnotherProgramToLetGo) {
  const LetGoCase& c = GetParam();
  MemoryHost memory;
  set_up(memory, new_user_node());
  memory.hold(at(c.file), c.writes, 300, c.refusal);
  const MemoryRun run = run_door_in_memory(memory, "door.cfg");
  EXPECT_EQ(run.failure, 0);
  EXPECT_EQ(memory.standard_output_bytes(), kNewUser);
  EXPECT_EQ(memory.file(at("numbers.dat")), kOlderRecord + new_user_record(Caller{}));
  // It waited for the other program, and not the whole second.
  EXPECT_GE(memory.slept_milliseconds(), 300u);
  EXPECT_LT(memory.slept_milliseconds(), 1000u);
}
INSTANTIATE_TEST_SUITE_P(InMemory, AnOpenWaits, ::testing::ValuesIn(kLetGoCases), RowName());

// A wait that is not over in a second ends in the failure, the files as they were.
TEST(InMemory, AnOpenWaitsOneSecondAtMost) {
  MemoryHost memory;
  set_up(memory, new_user_node());
  memory.hold(at("numbers.dat"), true, 1500);
  const MemoryRun run = run_door_in_memory(memory, "door.cfg");
  EXPECT_EQ(run.failure, 70);
  EXPECT_EQ(with_location_masked(memory.standard_output_bytes()),
            kBannerOutput + report_output("Permission denied"));
  EXPECT_EQ(memory.files_under(kNode), new_user_node());
  EXPECT_GE(memory.slept_milliseconds(), 1000u);
  EXPECT_LT(memory.slept_milliseconds(), 1100u);
}

// A disk that fills while a record is appended: the record is taken back whole, wherever the
// disk stopped taking it, and the other files keep what they had.
TEST(InMemory, ARecordTheDiskTookInPartIsTakenBack) {
  const std::string record = new_user_record(Caller{});
  for (const std::uint64_t room :
       {std::uint64_t{0}, std::uint64_t{1}, record.size() / 2, std::uint64_t{record.size() - 1}}) {
    SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
    MemoryHost memory;
    set_up(memory, new_user_node());
    memory.fill_disk_after(room);
    const MemoryRun run = run_door_in_memory(memory, "door.cfg");
    EXPECT_EQ(run.failure, 61);
    EXPECT_EQ(with_location_masked(memory.standard_output_bytes()),
              kNewUser + report_output("Disk full"));
    EXPECT_EQ(memory.files_under(kNode), new_user_node());
  }
  MemoryHost memory;
  set_up(memory, new_user_node());
  memory.fill_disk_after(record.size());
  EXPECT_EQ(run_door_in_memory(memory, "door.cfg").failure, 0);
  EXPECT_EQ(memory.file(at("numbers.dat")), kOlderRecord + record);
}

// A run killed at any one of its calls leaves each file as it was or with its whole record:
// every record is handed to the file in one write.
TEST(InMemory, ARunKilledAtAnyCallLeavesNoPartOfARecord) {
  for (const bool caught : {false, true}) {
    SCOPED_TRACE(caught ? "a catch" : "a new user");
    const Files before = caught ? catch_node() : new_user_node();
    MemoryHost whole;
    set_up(whole, before);
    ASSERT_EQ(run_door_in_memory(whole, "door.cfg").failure, 0);
    const Files after = whole.files_under(kNode);
    ASSERT_NE(after, before);
    for (std::uint64_t call = 1; call <= whole.calls(); ++call) {
      SCOPED_TRACE("killed at call " + std::to_string(call));
      MemoryHost memory;
      set_up(memory, before);
      memory.stop_at_call(call);
      EXPECT_TRUE(run_door_in_memory(memory, "door.cfg").stopped);
      for (const auto& [name, bytes] : memory.files_under(kNode)) {
        const auto was = before.find(name);
        const bool as_before = was != before.end() && was->second == bytes;
        // The notice's replacement, made beside it, stays where the kill came before it was
        // put in place; no run reads it.
        if (name.starts_with(".NOTICE.TXT.twincatch-")) continue;
        EXPECT_TRUE(as_before || bytes == after.at(name)) << name << ": " << bytes;
      }
    }
  }
}

// Whichever of a run's calls the host refuses, the run ends by its closing path with every
// file closed, and the register has the old lines or the old lines and the whole record.
TEST(InMemory, ARefusalAtAnyCallLeavesTheRegisterWhole) {
  MemoryHost whole;
  set_up(whole, new_user_node());
  ASSERT_EQ(run_door_in_memory(whole, "door.cfg").failure, 0);
  const std::string recorded = kOlderRecord + new_user_record(Caller{});
  int failed = 0;
  for (std::uint64_t call = 1; call <= whole.calls(); ++call) {
    SCOPED_TRACE("refused at call " + std::to_string(call));
    MemoryHost memory;
    set_up(memory, new_user_node());
    memory.refuse_call(call, host::kGeneralFailure);
    const MemoryRun run = run_door_in_memory(memory, "door.cfg");
    EXPECT_FALSE(run.stopped);
    if (run.failure != 0) ++failed;
    EXPECT_EQ(memory.open_handles(), 0u);
    const std::string after = memory.file(at("numbers.dat"));
    EXPECT_TRUE(after == kOlderRecord || after == recorded) << after;
    // A run that did not fail wrote it (one whose close of the register was refused, after the
    // record went in, fails with the record there).
    if (run.failure == 0) {
      EXPECT_EQ(after, recorded);
    }
  }
  // Most calls matter: a refused open, read or write ends the run.
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace twincatch_test
