// What a run keeps is its own: two runs on one host, as the checker's verdict run and its own
// read of the register are, share their host's files and nothing else.

#include "textio/run.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/memory_host.h"
#include "textio/channels.h"
#include "textio/command_line.h"
#include "textio/console.h"
#include "textio/failure.h"

namespace textio {
namespace {

TEST(Run, TwoRunsOnOneHostShareItsFilesAndNothingElse) {
  twincatch_test::MemoryHost memory;
  memory.set_current_folder("/node");
  memory.add_file("/node/a.txt", "first\r\nsecond\r\n");
  textio::Run one(memory);
  textio::Run other(memory);

  // Channel 3 is open in one run only; the other opens its own 3 on the same file.
  open_channel(one, "a.txt", 3, Mode::reading);
  try {
    read_line(other, 3);
    ADD_FAILURE() << "a channel of another run was read";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number, kBadFileNameOrNumber);
  }
  open_channel(other, "a.txt", 3, Mode::reading);
  EXPECT_EQ(read_line(one, 3), "first");
  EXPECT_EQ(read_line(other, 3), "first");
  EXPECT_EQ(read_line(one, 3), "second");
  close_all_channels(one);
  EXPECT_EQ(read_line(other, 3), "second");
  close_all_channels(other);
  EXPECT_EQ(memory.open_handles(), 0u);

  // The command tail and the console's line are the run's.
  char program[] = "twincatch";
  char argument[] = "door.cfg";
  char* argv[] = {program, argument, nullptr};
  keep_command_line(one, 2, argv);
  EXPECT_EQ(command_tail(one), "DOOR.CFG");
  EXPECT_EQ(command_tail(other), "");
  console_start(one);
  console_start(other);
  write_item(one, "ONE");
  write_item(other, "OTHER");
  end_line(other);
  end_line(one);
  EXPECT_EQ(memory.standard_output_bytes(), "OTHER\r\nONE\r\n");
}

}  // namespace
}  // namespace textio
