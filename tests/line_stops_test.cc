// Finding CR, NUL and 26 (and all bytes below 32) sixty-four bytes at a time, and reading lines
// through that search in large blocks exactly as byte by byte.

#include "textio/line_stops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "textio/failure.h"
#include "textio/memory_source.h"
#include "textio/reader.h"

namespace textio {
namespace {

std::uint64_t stops_one_by_one(const char* chunk) {
  std::uint64_t stops = 0;
  for (std::size_t i = 0; i < kStopScanWidth; ++i) {
    if (is_line_stop(chunk[i])) stops |= std::uint64_t{1} << i;
  }
  return stops;
}

std::uint64_t controls_one_by_one(const char* chunk) {
  std::uint64_t controls = 0;
  for (std::size_t i = 0; i < kStopScanWidth; ++i) {
    if (static_cast<unsigned char>(chunk[i]) < 32) controls |= std::uint64_t{1} << i;
  }
  return controls;
}

TEST(LineStopsTest, EveryByteValueAtEveryPosition) {
  for (int value = 0; value < 256; ++value) {
    for (std::size_t at = 0; at < kStopScanWidth; ++at) {
      std::string chunk(kStopScanWidth, 'x');
      chunk[at] = static_cast<char>(value);
      const std::uint64_t bit = std::uint64_t{1} << at;
      const bool stop = value == 13 || value == 0 || value == 26;
      EXPECT_EQ(line_stops(chunk.data()), stop ? bit : 0) << "byte " << value << " at " << at;
      EXPECT_EQ(line_stops_portable(chunk.data()), stop ? bit : 0) << value << " at " << at;
      const std::uint64_t control = value < 32 ? bit : 0;
      EXPECT_EQ(control_bytes(chunk.data()), control) << "byte " << value << " at " << at;
      EXPECT_EQ(control_bytes_portable(chunk.data()), control) << value << " at " << at;
    }
  }
}

// Neighbouring bytes must not disturb each other's tests (a borrow or carry between bytes).
TEST(LineStopsTest, DenseMixturesOfStopsAndNearMisses) {
  const char kMix[] = {13, 0, 26, 12, 14, 1, 25, 27, 10, 31, 32, 33, -1, -128, -115, -102, 127};
  std::mt19937 random(6);
  for (int round = 0; round < 20000; ++round) {
    char chunk[kStopScanWidth];
    for (char& byte : chunk) byte = kMix[random() % sizeof kMix];
    EXPECT_EQ(line_stops(chunk), stops_one_by_one(chunk));
    EXPECT_EQ(line_stops_portable(chunk), stops_one_by_one(chunk));
    EXPECT_EQ(control_bytes(chunk), controls_one_by_one(chunk));
    EXPECT_EQ(control_bytes_portable(chunk), controls_one_by_one(chunk));
  }
}

TEST(LineStopsTest, FindLineStopAcrossChunksAndInTheTail) {
  const std::string text(200, 'x');
  for (std::size_t at : {0, 1, 63, 64, 65, 127, 128, 150, 198, 199}) {
    for (char stop : {'\r', '\0', '\x1a'}) {
      std::string bytes = text;
      bytes[at] = stop;
      bytes[199] = stop;  // a later stop never hides the first
      EXPECT_EQ(find_line_stop(bytes.data(), bytes.data() + bytes.size()) - bytes.data(),
                static_cast<std::ptrdiff_t>(at))
          << "stop " << int{stop} << " at " << at;
    }
  }
  EXPECT_EQ(find_line_stop(text.data(), text.data() + text.size()), text.data() + text.size());
}

enum class LineForm { copied, viewed };

// Every line until the end of data, each as its bytes; "62" for the read that finds none.
std::vector<std::string> lines_of(const std::string& bytes, std::size_t block,
                                  bool ends_at_26 = true, LineForm form = LineForm::copied) {
  MemorySource source(bytes, block);
  std::vector<char> buffer(block);
  Reader reader(source, buffer.data(), buffer.size(), ends_at_26);
  std::vector<std::string> lines;
  std::string line;
  while (!reader.at_end()) {
    if (form == LineForm::viewed) {
      lines.emplace_back(reader.read_line_view(line));
    } else {
      reader.read_line(line);
      lines.push_back(line);
    }
  }
  try {
    reader.read_line(line);
  } catch (const Failure& failure) {
    lines.push_back(std::to_string(failure.number));
  }
  return lines;
}

// The bytes that decide a line, placed around the edges of a 64-byte scan, in large blocks.
TEST(LineStopsTest, LinesInLargeBlocksWithStopsAtTheScanEdges) {
  struct Case {
    const char* name;
    std::string tail;                // follows a run of x's
    std::vector<std::string> lines;  // the first one after the run of x's
  };
  const Case cases[] = {
      {"CR LF", "\r\nb\r\n", {"", "b", "62"}},
      {"bare CR", "\rb\r\n", {"", "b", "62"}},
      {"CR at the end", "\r", {"", "62"}},
      {"LF CR is kept", "\n\rb\r\nc", {"\n\rb", "c", "62"}},
      {"LF then CR LF", "\n\r\nc", {"\n\r\nc", "62"}},
      {"NUL is dropped", std::string("\0b\r\n", 4), {"b", "62"}},
      {"26 ends the data",
       "\x1a"
       "b\r\n",
       {"", "62"}},
      {"26 after CR LF",
       "\r\n\x1a"
       "b\r\n",
       {"", "62"}},
      {"no line end", "b", {"b", "62"}},
  };
  for (const Case& c : cases) {
    for (std::size_t run : {1, 10, 61, 62, 63, 64, 65, 127, 128}) {
      const std::string xs(run, 'x');
      std::vector<std::string> expected = c.lines;
      expected.front().insert(0, xs);
      for (std::size_t block : {1, 64, 65536}) {
        EXPECT_EQ(lines_of(xs + c.tail, block), expected)
            << c.name << " after " << run << " bytes, blocks of " << block;
        EXPECT_EQ(lines_of(xs + c.tail, block, true, LineForm::viewed), expected)
            << c.name << " after " << run << " bytes, blocks of " << block << ", viewed";
      }
    }
  }
  std::string empty_lines;
  for (int i = 0; i < 100; ++i) empty_lines += "\r\n";
  std::vector<std::string> expected(100, "");
  expected.push_back("62");
  EXPECT_EQ(lines_of(empty_lines, 65536), expected);
}

// Random files of short lines and hostile bytes: large blocks read what one byte at a time
// reads, on disk files and on devices.
TEST(LineStopsTest, LargeBlocksReadWhatSingleBytesRead) {
  const std::vector<std::string> pieces = {
      "x", "abcdefghij", "\r\n", "\r", "\n", "\n\r", std::string(1, '\0'), "\x1a", ",", " ", "\t"};
  std::mt19937 random(26);
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    const int count = static_cast<int>(random() % 120);
    for (int i = 0; i < count; ++i) {
      // Mostly text, so that lines of every length up to a few hundred bytes occur.
      const std::size_t pick = random() % 8 < 6 ? random() % 2 : random() % pieces.size();
      bytes += pieces[pick];
    }
    for (bool ends_at_26 : {true, false}) {
      const std::vector<std::string> one_by_one = lines_of(bytes, 1, ends_at_26);
      for (std::size_t block : {63, 64, 100, 4096}) {
        EXPECT_EQ(lines_of(bytes, block, ends_at_26), one_by_one)
            << "round " << round << ", blocks of " << block << (ends_at_26 ? "" : ", device");
        EXPECT_EQ(lines_of(bytes, block, ends_at_26, LineForm::viewed), one_by_one)
            << "round " << round << ", blocks of " << block << (ends_at_26 ? "" : ", device")
            << ", viewed";
      }
    }
  }
}

}  // namespace
}  // namespace textio
