// Reading lines and fields over arbitrary bytes, delivered in blocks of an arbitrary size.
// The first byte picks the block size and whether lines or fields are read; the rest is the
// file. Lines: none holds a NUL, and reading them to the end of data consumes exactly the
// bytes before the first 26, each line followed by the line end it consumed. Fields: none
// holds a NUL, each is made of bytes of the file in their order, and the reads end with 62.
// The register scan, which passes over lines by searching for its key, finds the same line,
// leaves the same lines after it and meets the same failure as reading every line, for keys
// taken from the file's lines, on disk files and on devices.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "textio/failure.h"
#include "textio/memory_source.h"
#include "textio/reader.h"

namespace {

constexpr char kNul = 0;
constexpr char kLineFeed = 10;
constexpr char kCarriageReturn = 13;
constexpr char kEndOfData = 26;

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}
void check(bool holds, const char* what) {
  if (!holds) broken(what);
}

// Lines read to the end of data, rebuilt against the data: `pos` walks the bytes before the
// first 26, NULs passed over, as each line and its line end account for them.
void check_lines(textio::Reader& reader, std::string_view data) {
  std::size_t pos = 0;
  auto skip_nuls = [&] {
    while (pos < data.size() && data[pos] == kNul) ++pos;
  };
  std::string line;
  std::size_t reads = 0;
  while (!reader.at_end()) {
    check(++reads <= data.size(), "more lines than bytes");
    try {
      reader.read_line(line);
    } catch (const textio::Failure& failure) {
      check(failure.number == textio::kIllegalFunctionCall, "a line read failed otherwise");
      check(data.size() - pos >= textio::kMaxCollected, "a short line was refused");
      return;
    }
    check(line.size() < textio::kMaxCollected, "a line of 32,767 characters was delivered");
    check(line.find(kNul) == std::string::npos, "a line holds a NUL");
    for (char c : line) {
      skip_nuls();
      check(pos < data.size() && data[pos] == c, "a line is not the data");
      ++pos;
    }
    skip_nuls();
    if (pos == data.size()) break;  // the last line needs no line end
    check(data[pos] == kCarriageReturn, "a line ended elsewhere than at a CR");
    check(line.empty() || line.back() != kLineFeed || data[pos - 1] == kNul,
          "an LF CR ended a line");
    ++pos;
    if (pos < data.size() && data[pos] == kLineFeed) ++pos;
  }
  check(pos == data.size(), "the lines end before the end of data");
  check(reader.at_end(), "the end of data did not stay");
  try {
    reader.read_line(line);
    broken("a line was read past the end of data");
  } catch (const textio::Failure& failure) {
    check(failure.number == textio::kInputPastEndOfFile, "past the end is not 62");
  }
}

void check_fields(textio::Reader& reader, std::string_view data) {
  std::size_t pos = 0;  // every field is a subsequence of the data, field after field
  std::string field;
  for (std::size_t reads = 0;; ++reads) {
    check(reads <= data.size() + 1, "more fields than bytes");
    try {
      reader.read_field(field);
    } catch (const textio::Failure& failure) {
      if (failure.number == textio::kIllegalFunctionCall) {
        check(data.size() >= textio::kMaxCollected, "a short field was refused");
        return;
      }
      check(failure.number == textio::kInputPastEndOfFile, "a field read failed otherwise");
      check(reader.at_end(), "62 before the end of data");
      return;
    }
    check(field.size() < textio::kMaxCollected, "a field of 32,767 characters was delivered");
    check(field.find(kNul) == std::string::npos, "a field holds a NUL");
    for (char c : field) {
      while (pos < data.size() && data[pos] != c) ++pos;
      check(pos < data.size(), "a field holds what the data does not");
      ++pos;
    }
  }
}

// The scan as the door makes it, searched or line by line; then the lines after the match.
struct Scan {
  bool matched = false;
  std::string match;
  std::size_t line = 0;  // the match's, from 1
  std::vector<std::string> after;
  int failure = 0;
  bool operator==(const Scan&) const = default;
};

Scan scan(std::string_view file, std::size_t block, bool ends_at_26, std::string_view key,
          bool searched) {
  std::vector<char> buffer(65536);
  textio::MemorySource source(file, block);
  textio::Reader reader(source, buffer.data(), buffer.size(), ends_at_26);
  Scan result;
  std::string scratch;
  try {
    std::size_t lines = 0;
    while (!result.matched && !reader.at_end()) {
      if (searched) {
        if (const std::size_t passed = reader.skip_lines_without(key)) {
          lines += passed;
          continue;
        }
      }
      const std::string_view line = reader.read_line_view(scratch);
      ++lines;
      if (line.substr(0, 12) == key) {
        result.matched = true;
        result.match = line;
        result.line = lines;
      }
    }
    while (!reader.at_end()) result.after.emplace_back(reader.read_line_view(scratch));
  } catch (const textio::Failure& failure) {
    result.failure = failure.number;
  }
  return result;
}

// Keys: the first 12 characters of the first, a middle and the last line read, and one that
// no line holds.
std::vector<std::string> keys_of(std::string_view file, std::size_t block, bool ends_at_26) {
  std::vector<char> buffer(65536);
  textio::MemorySource source(file, block);
  textio::Reader reader(source, buffer.data(), buffer.size(), ends_at_26);
  std::vector<std::string> lines;
  std::string line;
  try {
    while (!reader.at_end()) {
      reader.read_line(line);
      lines.push_back(line.substr(0, 12));
    }
  } catch (const textio::Failure&) {
  }
  std::vector<std::string> keys = {"\x7f\x7f\x7f"};
  if (!lines.empty()) {
    keys.push_back(lines.front());
    keys.push_back(lines[lines.size() / 2]);
    keys.push_back(lines.back());
  }
  return keys;
}

void check_scans(std::string_view file, std::size_t block) {
  for (const bool ends_at_26 : {true, false}) {
    for (const std::string& key : keys_of(file, block, ends_at_26)) {
      check(scan(file, block, ends_at_26, key, true) == scan(file, block, ends_at_26, key, false),
            "the searched scan differs from reading every line");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t control = bytes[0];
  const std::string_view file(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  constexpr std::size_t kBlocks[] = {1, 2, 3, 7, 64, 511, 512, 4096, 65536};
  const std::size_t block = kBlocks[(control & 0x7F) % std::size(kBlocks)];
  const bool fields = (control & 0x80) != 0;

  std::vector<char> buffer(65536);
  textio::MemorySource source(file, block);
  textio::Reader reader(source, buffer.data(), buffer.size(), /*ends_at_26=*/true);
  const std::string_view data = file.substr(0, file.find(kEndOfData));
  if (fields) {
    check_fields(reader, data);
  } else {
    check_lines(reader, data);
    check_scans(file, block);
  }
  return 0;
}
