// The checker's view of its own reading, over the in-memory host, on both builds: what follows
// the byte 26 that ends the door's data, wherever the reader's blocks fall.

#include "check/read_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/memory_host.h"
#include "textio/channels.h"
#include "textio/run.h"

namespace door::check {
namespace {

constexpr int kChannel = 8;

struct Seen {
  std::uint64_t size_at_open = 0;
  ReadWatch::AfterEndOfData after;
  std::size_t lines = 0;
};

// `bytes` as numbers.dat, read to the end of its data through a run on the watch.
Seen read_through_watch(const std::string& bytes) {
  twincatch_test::MemoryHost memory;
  memory.set_current_folder("/node");
  memory.add_file("/node/numbers.dat", bytes);
  ReadWatch watch(memory);
  textio::Run run(watch);
  Seen seen;
  textio::open_channel(run, "numbers.dat", kChannel, textio::Mode::reading, "the register", true);
  seen.size_at_open = watch.size_at_open();
  std::string scratch;
  while (!textio::at_end_of_data(run, kChannel)) {
    textio::read_line_view(run, kChannel, scratch);
    ++seen.lines;
  }
  seen.after = watch.after_end_of_data();
  textio::close_channel(run, kChannel);
  EXPECT_EQ(memory.open_handles(), 0u);
  return seen;
}

std::string lines(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "214-555-" + std::to_string(1000 + i) + " X\r\n";
  return text;
}

TEST(ReadWatch, WhatFollowsTheEndOfDataWhereverTheBlocksFall) {
  const std::string z(1, '\x1a');
  const std::string many = lines(9000);  // about 150,000 bytes: the reader takes several blocks
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"no byte 26", many},
      {"a last byte 26", many + z},
      {"a byte 26 in the first block", lines(3) + z + many},
      {"a byte 26 in a later block", many + z + lines(50) + "a line without its end"},
      {"a byte 26 and LFs alone after it", lines(3) + z + "one\ntwo\nthree\n"},
      {"two bytes 26", lines(3) + z + lines(2) + z + lines(1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Seen seen = read_through_watch(c.bytes);
    EXPECT_EQ(seen.size_at_open, c.bytes.size());
    const std::size_t mark = c.bytes.find('\x1a');
    const std::string after = mark == std::string::npos ? "" : c.bytes.substr(mark);
    EXPECT_EQ(seen.after.bytes, after.size());
    EXPECT_EQ(seen.after.line_feeds,
              static_cast<std::uint64_t>(std::count(after.begin(), after.end(), '\n')));
    EXPECT_EQ(seen.after.carriage_returns,
              static_cast<std::uint64_t>(std::count(after.begin(), after.end(), '\r')));
    const std::string data = c.bytes.substr(0, mark);
    EXPECT_EQ(seen.lines, static_cast<std::size_t>(std::count(data.begin(), data.end(), '\n')));
  }
}

}  // namespace
}  // namespace door::check
