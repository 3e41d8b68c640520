// Finding CR, NUL and 26 (and all bytes below 32) sixty-four bytes at a time, and reading lines
// through that search in large blocks exactly as byte by byte.

#include "textio/line_stops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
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

namespace textio {
namespace {

// The search for a key or a stop against the plain loop, over dense mixtures of the bytes that
// matter, at every offset and for keys of one to fourteen bytes.
TEST(LineStopsTest, FindKeyOrStopFindsWhatThePlainLoopFinds) {
  const char kMix[] = {'5', '5', '5', '-', '1', 'x', 'x', 0, 26, '\r', '\n'};
  std::mt19937 random(12);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(static_cast<std::size_t>(random() % 100), 'x');
    for (char& byte : bytes) byte = kMix[random() % sizeof kMix];
    const std::string key = std::string("555-1-555-1-55").substr(0, 1 + random() % 14);
    const int mark = random() % 2 == 0 ? 26 : -1;
    const char* end = bytes.data() + bytes.size();
    for (const char* from = bytes.data(); from <= end; ++from) {
      EXPECT_EQ(find_key_or_stop(from, end, key, mark),
                find_key_or_stop_portable(from, end, key, mark))
          << "round " << round << ", from " << (from - bytes.data()) << ", key " << key;
    }
  }
  const std::string text = "abc 555-123-4567 x";
  EXPECT_EQ(find_key_or_stop_portable(text.data(), text.data() + text.size(), "555-123-4567", 26),
            text.data() + 4);
  EXPECT_EQ(find_key_or_stop_portable(text.data(), text.data() + 15, "555-123-4567", 26),
            text.data() + 15);  // the key must lie whole before the end
}

TEST(LineStopsTest, CarriageReturnsCountsWhatTheBytesHold) {
  // Sixteen bytes at a time: an LF CR must be seen where the LF ends one group and the CR
  // begins the next, and in the bytes after the last whole group.
  const char kMix[] = {'x', 'x', 'x', '\r', '\n'};
  std::mt19937 random(28);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(static_cast<std::size_t>(random() % 70), 'x');
    for (char& byte : bytes) byte = kMix[random() % sizeof kMix];
    const char* end = bytes.data() + bytes.size();
    for (const char* from = bytes.data(); from <= end; ++from) {
      const std::string_view range(from, static_cast<std::size_t>(end - from));
      const CarriageReturns found = carriage_returns(from, end);
      const CarriageReturns portable = carriage_returns_portable(from, end);
      const auto count = static_cast<std::size_t>(std::count(range.begin(), range.end(), '\r'));
      const bool after_line_feed = range.find("\n\r") != std::string_view::npos;
      EXPECT_EQ(found.count, count) << "round " << round << ", from " << (from - bytes.data());
      EXPECT_EQ(found.after_line_feed, after_line_feed)
          << "round " << round << ", from " << (from - bytes.data());
      EXPECT_EQ(portable.count, count);
      EXPECT_EQ(portable.after_line_feed, after_line_feed);
    }
  }
  for (std::size_t at = 0; at + 1 < 48; ++at) {  // one LF CR at each place around two groups
    std::string bytes(48, 'x');
    bytes[at] = '\n';
    bytes[at + 1] = '\r';
    const CarriageReturns found = carriage_returns(bytes.data(), bytes.data() + bytes.size());
    EXPECT_TRUE(found.after_line_feed) << "LF at " << at;
    EXPECT_EQ(found.count, 1u) << "LF at " << at;
  }
  // Long runs: every byte a CR, so that each count of its place is as full as it gets, and an
  // LF CR across the 4,080 bytes counted at a time.
  const std::string returns(10'000, '\r');
  EXPECT_EQ(carriage_returns(returns.data(), returns.data() + returns.size()).count, 10'000u);
  for (const std::size_t at : {4078u, 4079u, 4080u, 8159u}) {
    std::string bytes(9'000, 'x');
    bytes[at] = '\n';
    bytes[at + 1] = '\r';
    const CarriageReturns found = carriage_returns(bytes.data(), bytes.data() + bytes.size());
    EXPECT_TRUE(found.after_line_feed) << "LF at " << at;
    EXPECT_EQ(found.count, 1u) << "LF at " << at;
  }
}

// The register scan as the door runs it: lines that cannot begin with the key are passed over,
// a line that may is read and compared on its first 12 characters. Then the lines after the
// match, and the failure that ends it all, if any.
struct ScanResult {
  std::optional<std::string> match;
  std::vector<std::string> after;
  int failure = 0;
  std::size_t line = 0;  // the match's line number, counted from 1; 0 without a match
  bool operator==(const ScanResult&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ScanResult& result) {
  out << "match " << (result.match ? "\"" + *result.match + "\"" : "none") << " at line "
      << result.line << ", " << result.after.size() << " lines after, failure " << result.failure;
  return out;
}

enum class Route { searched, line_by_line };

// Hands over `bytes` in blocks of up to `block` as MemorySource does, and fills the rest of the
// reader's buffer with `stale`, as the bytes of an earlier, longer block would lie there.
class StaleSource final : public ByteSource {
 public:
  StaleSource(std::string_view bytes, std::size_t block, std::string_view stale)
      : memory_(bytes, block), stale_(stale) {}
  std::size_t read_block(char* buffer, std::size_t capacity) override {
    const std::size_t count = memory_.read_block(buffer, capacity);
    for (std::size_t i = count; i < capacity && !stale_.empty(); ++i) {
      buffer[i] = stale_[(i - count) % stale_.size()];
    }
    return count;
  }

 private:
  MemorySource memory_;
  std::string_view stale_;
};

// `capacity`: the reader's buffer, at least `block`; 0 for `block` itself.
ScanResult scan(const std::string& bytes, const std::string& key, std::size_t block, Route route,
                bool ends_at_26 = true, std::string_view stale = {}, std::size_t capacity = 0) {
  StaleSource source(bytes, block, stale);
  std::vector<char> buffer(std::max(block, capacity));
  Reader reader(source, buffer.data(), buffer.size(), ends_at_26);
  ScanResult result;
  std::string scratch;
  std::size_t lines = 0;
  try {
    while (!result.match && !reader.at_end()) {
      if (route == Route::searched) {
        if (const std::size_t passed = reader.skip_lines_without(key)) {
          lines += passed;
          continue;
        }
      }
      const std::string_view line = reader.read_line_view(scratch);
      ++lines;
      if (line.substr(0, 12) == key) {
        result.match = std::string(line);
        result.line = lines;
      }
    }
    while (!reader.at_end()) result.after.emplace_back(reader.read_line_view(scratch));
  } catch (const Failure& failure) {
    result.failure = failure.number;
  }
  return result;
}

TEST(RegisterScanTest, SearchedScanFindsWhatReadingEveryLineFinds) {
  const std::string k = "555-123-4567";
  const std::string before = "212-555-1234 ANN of X\r\n555-123-456 SHORT\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    std::string key;
    std::optional<std::string> match;
    std::size_t after;
    int failure;
  };
  const std::string nul(1, '\0');
  const Case cases[] = {
      {"at a line start", before + k + " JOE\r\nx\r\n", k, k + " JOE", 1, 0},
      {"first line", k + "\r\n", k, k, 0, 0},
      {"last line, no line end", before + k, k, k, 0, 0},
      {"in the middle of a line only", before + "x " + k + "\r\n", k, std::nullopt, 0, 0},
      {"after a bare CR", "x\r" + k + "\r\n", k, k, 0, 0},
      {"after LF CR: the same line", "x\n\r" + k + "\r\n", k, std::nullopt, 0, 0},
      {"after LF CR LF: the same line", "x\n\r\n" + k + "\r\n", k, std::nullopt, 0, 0},
      {"after CR LF CR: an empty line between", "x\r\n\r" + k + "\r\n", k, k, 0, 0},
      {"after CR LF CR LF", "x\r\n\r\n" + k + "\r\n", k, k, 0, 0},
      {"after LF at a line start, then CR", "x\r\n\n\r" + k + "\r\n", k, std::nullopt, 0, 0},
      {"after CR LF LF CR", "\r\n\n\r" + k, k, std::nullopt, 0, 0},
      {"after CR CR LF", "x\r\r\n" + k, k, k, 0, 0},
      {"LF NUL CR ends the line", "x\n" + nul + "\r" + k, k, k, 0, 0},
      {"a NUL inside the key is dropped", before + "555-12" + nul + "3-4567 JOE\r\nx", k,
       k + " JOE", 1, 0},
      {"a NUL before the line", before + nul + k + "\r\n", k, k, 0, 0},
      {"26 ends the data first", before + "\x1a" + k + "\r\n", k, std::nullopt, 0, 0},
      {"key shorter than 12: a whole line", before + "555\r\n555-9\r\n555", "555", "555", 2, 0},
      {"key longer than 12 never matches", k + "9\r\n", k + "9", std::nullopt, 0, 0},
      {"an empty key: the first empty line", "x\r\n\r\ny", "", "", 1, 0},
      {"a key with an LF", "x\ny\r\nx\ny\r\n", "x\ny", "x\ny", 1, 0},
      {"a line of 32,767 characters first", std::string(32767, 'x') + "\r\n" + k, k, std::nullopt,
       0, 5},
      {"a line of 32,766 characters first", std::string(32766, 'x') + "\r\n" + k, k, k, 0, 0},
      {"a line of 32,767 characters after the match", k + "\r\n" + std::string(32767, 'x'), k, k, 0,
       5},
  };
  for (const Case& c : cases) {
    for (std::size_t block : {1, 7, 64, 4096, 65536}) {
      SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(block));
      const ScanResult read = scan(c.bytes, c.key, block, Route::line_by_line);
      EXPECT_EQ(read.match, c.match);
      EXPECT_EQ(read.after.size(), c.after);
      EXPECT_EQ(read.failure, c.failure);
      EXPECT_EQ(scan(c.bytes, c.key, block, Route::searched), read);
    }
  }
}

// The search looks only at the block it is given: a key that would end one byte past it is no
// match, even where the byte past it completes the key. In a buffer of the block's own size an
// AddressSanitizer build sees any read past it; in a longer one, the next byte would match.
TEST(LineStopsTest, TheKeySearchNeverReadsPastItsBlock) {
  const std::string key = "555-123-4567";
  // Before the key, from none to past two 16-byte steps: the wide loop and the byte loop both.
  for (std::size_t before = 0; before <= 40; ++before) {
    SCOPED_TRACE(std::to_string(before) + " bytes before the key");
    const std::string block = std::string(before, 'x') + key.substr(0, key.size() - 1);
    const std::unique_ptr<char[]> exact(new char[block.size()]);
    block.copy(exact.get(), block.size());
    const char* end = exact.get() + block.size();
    EXPECT_EQ(find_key_or_stop(exact.get(), end, key, 26), end);
    EXPECT_EQ(find_key_or_stop_portable(exact.get(), end, key, 26), end);

    const std::string completed = block + key.back();
    const char* block_end = completed.data() + block.size();
    EXPECT_EQ(find_key_or_stop(completed.data(), block_end, key, 26), block_end);
    EXPECT_EQ(find_key_or_stop(completed.data(), block_end + 1, key, 26),
              completed.data() + before);  // one byte more, and it is there
  }
  // Through the scan: the register ends one byte short of the key, and the stale byte after it
  // in the buffer would complete it.
  const std::string short_by_one = "212-555-1234 ANN\r\n" + key.substr(0, key.size() - 1);
  for (std::size_t capacity : {64, 4096}) {
    const ScanResult searched =
        scan(short_by_one, key, short_by_one.size(), Route::searched, true, "7\r\n", capacity);
    EXPECT_EQ(searched, (ScanResult{std::nullopt, {}, 0})) << capacity;
  }
}

// A block whose last byte is a bare CR: the CR ends its line, and whether an LF follows is for
// the next block to say, never for the stale bytes after it in the buffer.
TEST(RegisterScanTest, ABlockEndingInABareCrReadsAsTheLinesItHolds) {
  const std::string k = "555-123-4567";
  const std::string stale = "\n" + k + " STALE\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t block;
    ScanResult result;
  };
  const Case cases[] = {
      {"the file ends in a bare CR", "a\r\nb\r", 64, {std::nullopt, {}, 0}},
      {"the next block starts with its own line", "a\r\nb\rc\r\n", 5, {std::nullopt, {}, 0}},
      {"the next block starts with the CR's LF", "a\r\nb\r\nc", 5, {std::nullopt, {}, 0}},
      {"the key's line ends the block", k + "\r", 13, {k, {}, 0, 1}},
      {"the key's line ends the block, its LF next", k + "\r\nz\r\n", 13, {k, {"z"}, 0, 1}},
      {"the key after the block's bare CR", "a\r" + k + "\r\n", 2, {k, {}, 0, 2}},
  };
  const std::vector<std::vector<std::string>> lines = {{"a", "b"}, {"a", "b", "c"}, {"a", "b", "c"},
                                                       {k},        {k, "z"},        {"a", k}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    for (std::size_t capacity : {std::size_t{0}, std::size_t{64}}) {
      EXPECT_EQ(scan(c.bytes, k, c.block, Route::line_by_line, true, stale, capacity), c.result);
      EXPECT_EQ(scan(c.bytes, k, c.block, Route::searched, true, stale, capacity), c.result);
      // Every line read in turn, with no key at all.
      StaleSource source(c.bytes, c.block, stale);
      std::vector<char> buffer(std::max(c.block, capacity));
      Reader reader(source, buffer.data(), buffer.size(), true);
      std::vector<std::string> read;
      std::string line;
      while (!reader.at_end()) {
        reader.read_line(line);
        read.push_back(line);
      }
      EXPECT_EQ(read, lines[i]);
    }
  }
}

// Registers of many lines with the hostile bytes mixed in and the key where they matter: the
// search and the line-by-line reading agree, on disk files and on devices.
TEST(RegisterScanTest, SearchedScanAgreesOnRandomRegisters) {
  const std::string k = "555-123-4567";
  const std::vector<std::string> pieces = {
      k,    "555-123-456", "x",        "abc of DALLAS",      "\r\n", "\r",
      "\n", "\n\r",        "\r\n" + k, std::string(1, '\0'), "\x1a", std::string(200, 'y')};
  std::mt19937 random(1212);
  for (int round = 0; round < 400; ++round) {
    std::string bytes;
    const int count = static_cast<int>(random() % 400);
    for (int i = 0; i < count; ++i) {
      const std::size_t pick = random() % 8 < 5 ? random() % 5 : random() % pieces.size();
      bytes += pieces[pick];
    }
    for (bool ends_at_26 : {true, false}) {
      for (std::size_t block : {13, 64, 1000, 65536}) {
        EXPECT_EQ(scan(bytes, k, block, Route::searched, ends_at_26),
                  scan(bytes, k, block, Route::line_by_line, ends_at_26))
            << "round " << round << ", blocks of " << block << (ends_at_26 ? "" : ", device");
      }
    }
  }
}

}  // namespace
}  // namespace textio
