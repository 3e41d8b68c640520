#include "textio/reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <new>

#include "textio/control_codes.h"
#include "textio/failure.h"
#include "textio/line_stops.h"

namespace textio {
namespace {

constexpr char kSpace = 32;
constexpr char kQuote = 34;
constexpr char kComma = 44;

// Appends bytes to a result that has collected `collected` characters so far (`collected` may
// run ahead of text.size() by the opening quotation mark).
// `about`: the file being read, for the failures.
void collect(const FailureContext* about, std::string& text, const char* bytes, std::size_t count,
             std::size_t collected) {
  if (collected + count >= kMaxCollected) fail(kIllegalFunctionCall, about);
  try {
    text.append(bytes, count);
  } catch (const std::bad_alloc&) {
    fail(kOutOfStringSpace, about);
  }
}

void collect(const FailureContext* about, std::string& text, char byte, std::size_t collected) {
  collect(about, text, &byte, 1, collected);
}

}  // namespace

Reader::Reader(ByteSource& source, char* buffer, std::size_t capacity, bool ends_at_26,
               const FailureContext* about)
    : source_(source),
      buffer_(buffer),
      capacity_(capacity),
      end_mark_(ends_at_26 ? static_cast<unsigned char>(kEndOfData) : kNoEndMark),
      about_(about),
      pos_(buffer),
      end_(buffer) {}

bool Reader::fill() {
  if (end_of_data_) return false;
  const std::size_t count = source_.read_block(buffer_, capacity_);
  if (count == 0) {
    meet_end_of_data();
    return false;
  }
  pos_ = buffer_;
  end_ = buffer_ + count;
  fetched_ += count;
  return true;
}

void Reader::meet_end_of_data() {
  end_of_data_ = true;
  pos_ = end_ = buffer_;
}

void Reader::meet_end_mark() {
  mark_ = pos_;
  mark_offset_ = fetched_ - static_cast<std::uint64_t>(end_ - pos_);
  meet_end_of_data();  // the byte 26 and all after it are never delivered, nor read
}

bool Reader::at_end_slow() {
  if (pos_ == end_ && !fill()) return true;
  if (static_cast<unsigned char>(*pos_) != end_mark_) return false;
  meet_end_mark();
  return true;
}

int Reader::take() {
  if (at_end()) return kEnd;
  return static_cast<unsigned char>(*pos_++);
}

void Reader::put_back() { --pos_; }

void Reader::take_line_feed_after_carriage_return() {
  const int next = take();
  if (next != kLineFeed && next != kEnd) put_back();
}

const char* Reader::common_line_end() {
  if (static_cast<std::size_t>(end_ - pos_) < kStopScanWidth) return nullptr;
  const std::uint64_t controls = control_bytes(pos_);
  if (controls == 0) return nullptr;
  // The first byte below 32 is a CR with its LF: no NUL, 26 or LF CR came before it.
  const char* stop = pos_ + std::countr_zero(controls);
  if (*stop != kCarriageReturn || stop + 1 == end_ || stop[1] != kLineFeed) return nullptr;
  return stop;
}

std::string_view Reader::read_line_view(std::string& scratch) {
  if (const char* stop = common_line_end()) {
    const std::string_view line(pos_, static_cast<std::size_t>(stop - pos_));
    pos_ = stop + 2;
    return line;
  }
  read_line(scratch);
  return scratch;
}

bool Reader::read_line_in_block(std::string& line) {
  const char* stop = common_line_end();
  if (stop == nullptr) return false;
  try {
    line.assign(pos_, static_cast<std::size_t>(stop - pos_));  // under 64: within the limit
  } catch (const std::bad_alloc&) {
    fail(kOutOfStringSpace, about_);
  }
  pos_ = stop + 2;
  return true;
}

void Reader::read_line(std::string& line) {
  if (read_line_in_block(line)) return;
  line.clear();
  if (at_end()) fail(kInputPastEndOfFile, about_);
  bool after_line_feed = false;
  for (;;) {
    if (pos_ == end_ && !fill()) return;  // the last line needs no line end
    // Copy the run up to the next CR, NUL or 26 whole: no other byte matters here.
    const char* stop = find_line_stop(pos_, end_);
    if (stop != pos_) {
      collect(about_, line, pos_, static_cast<std::size_t>(stop - pos_), line.size());
      after_line_feed = stop[-1] == kLineFeed;
      pos_ = stop;
      if (pos_ == end_) continue;
    }
    const char byte = *pos_;
    if (static_cast<unsigned char>(byte) == end_mark_) {
      meet_end_mark();
      return;
    }
    ++pos_;
    if (byte == kCarriageReturn) {
      if (after_line_feed) {  // LF CR does not end a line: both are kept
        collect(about_, line, kCarriageReturn, line.size());
        after_line_feed = false;
        continue;
      }
      if (pos_ != end_ && *pos_ == kLineFeed) {
        ++pos_;
      } else {
        take_line_feed_after_carriage_return();
      }
      return;
    }
    after_line_feed = false;
    if (byte != kNul) collect(about_, line, byte, line.size());  // a 26 where it is data
  }
}

// How many lines [from, to) holds, `from` a line start and `to` the start of a line after it,
// with no NUL or 26 in between: its CRs that end a line, which are all of them unless an LF
// stands right before one (LF CR is data, read_line).
std::size_t Reader::lines_in(const char* from, const char* to) {
  const CarriageReturns returns = carriage_returns(from, to);
  if (!returns.after_line_feed) return returns.count;
  std::size_t lines = 0;
  bool after_line_feed = false;
  for (const char* at = from; at != to; ++at) {
    if (*at == kCarriageReturn && !after_line_feed) {
      ++lines;
      if (at + 1 != to && at[1] == kLineFeed) ++at;  // the LF of this line end
      continue;
    }
    after_line_feed = *at == kLineFeed;
  }
  return lines;
}

// The start of the line in which the search stands, from `line`, a line start: after the last
// CR in [lowest, carriage_return_end) that ends a line, or `line` when none does. No NUL lies in
// between, and the byte after each CR looked at is in the block.
const char* Reader::start_of_line_holding(const char* line, const char* lowest,
                                          const char* carriage_return_end) const {
  const char* at = carriage_return_end;
  while (at != lowest) {
    --at;
    if (*at != kCarriageReturn) continue;
    // A CR right after an LF of its own line is data. Such an LF may be the end of the line
    // before, taken with a CR before it that ended that line: then this CR starts a line and
    // ends it. Walk back over the CR LF pairs to the first that decides.
    const char* pair = at;
    while (pair != line && pair[-1] == kLineFeed) {
      if (pair - 1 == line || pair[-2] != kCarriageReturn) break;
      pair -= 2;
    }
    if (pair == line || pair[-1] != kLineFeed) return at + 1 + (at[1] == kLineFeed ? 1 : 0);
    // None of the CRs of these pairs ends a line: go on below them.
    at = pair - 1;
    if (at < lowest) break;
  }
  return line;
}

std::size_t Reader::skip_lines_without(std::string_view key) {
  if (key.empty()) return 0;
  for (const char byte : key) {
    if (static_cast<unsigned char>(byte) < static_cast<unsigned char>(kSpace)) return 0;
  }
  // Where the search may look: short enough that every line it passes over is under the read
  // limit, and up to the first NUL or 26, which only a read interprets.
  const std::size_t window = kMaxCollected - 1;
  const char* limit = static_cast<std::size_t>(end_ - pos_) > window ? pos_ + window : end_;

  const char* line = pos_;
  const char* lowest = pos_;  // below it, no CR after `line` ends a line
  for (const char* from = pos_;;) {
    const char* found = find_key_or_stop(from, limit, key, end_mark_);
    if (found == limit || *found == kNul || static_cast<unsigned char>(*found) == end_mark_) {
      if (found == pos_) return 0;
      // The last CR before the end of the search needs the byte after it to end its line.
      line = start_of_line_holding(line, lowest, found - 1);
      break;
    }
    line = start_of_line_holding(line, lowest, found);
    if (line == found) break;
    lowest = found;
    from = found + 1;
  }
  const std::size_t passed = lines_in(pos_, line);
  pos_ = line;
  return passed;
}

void Reader::read_quoted_field(std::string& field) {
  const std::size_t opening_quote = 1;  // counts towards the limit
  bool closed = false;
  for (int c = take(); c != kEnd; c = take()) {
    if (c == kQuote) {
      closed = true;
      break;
    }
    if (c != kNul) collect(about_, field, static_cast<char>(c), field.size() + opening_quote);
  }
  if (!closed) return;
  int c = take();
  while (c == kSpace) c = take();
  if (c == kEnd || c == kComma) return;
  if (c == kCarriageReturn) {
    take_line_feed_after_carriage_return();
    return;
  }
  put_back();  // starts the next read
}

void Reader::read_field(std::string& field) {
  field.clear();
  int c = take();
  while (c == kSpace) c = take();
  if (c == kEnd) fail(kInputPastEndOfFile, about_);
  if (c == kQuote) {
    read_quoted_field(field);
    return;
  }

  while (c != kEnd && c != kComma) {
    if (c == kCarriageReturn) {
      take_line_feed_after_carriage_return();
      break;
    }
    if (c == kLineFeed) {  // LFs are dropped, and so is a CR right after them
      do c = take();
      while (c == kLineFeed);
      if (c == kCarriageReturn) c = take();
      continue;
    }
    if (c != kNul) collect(about_, field, static_cast<char>(c), field.size());
    c = take();
  }

  constexpr char kBlanks[] = {kTab, kSpace};
  const std::size_t start = field.find_first_not_of(std::string_view(kBlanks, sizeof kBlanks));
  if (start == std::string::npos) {
    field.clear();
    return;
  }
  if (field[start] == kQuote) {
    // A quotation mark after the leading blanks: the field is what it encloses.
    const std::size_t close = field.find(kQuote, start + 1);
    if (close != std::string::npos) field.erase(close);
    field.erase(0, start + 1);
    return;
  }
  field.erase(field.find_last_not_of(kSpace) + 1);
  field.erase(0, start);
}

}  // namespace textio
