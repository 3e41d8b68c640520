#pragma once
// Reading lines and comma-separated fields from a byte stream, with one byte of look-ahead
// that can be put back. Pure: the bytes come from a ByteSource in blocks, and failures (62 at
// the end of data, 5 at 32,767 collected characters, 14 without memory) go through
// textio::fail, carrying the context of the file read when the reader has one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "textio/failure.h"

namespace textio {

class ByteSource {
 public:
  // Fills `buffer` with up to `capacity` next bytes; 0 at the end. Fails on its own errors.
  virtual std::size_t read_block(char* buffer, std::size_t capacity) = 0;

 protected:
  ~ByteSource() = default;
};

// One read collects fewer characters than this.
inline constexpr std::size_t kMaxCollected = 32767;

class Reader {
 public:
  // `buffer` must outlive the reader, and so must `about`, the file read, which its failures
  // name. `ends_at_26`: a byte 26 ends the data (disk files).
  Reader(ByteSource& source, char* buffer, std::size_t capacity, bool ends_at_26,
         const FailureContext* about = nullptr);
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // The end-of-file test: true at the end of data; consumes nothing. Asked before every
  // register line, so the common answer costs two comparisons.
  bool at_end() {
    return (pos_ == end_ || static_cast<unsigned char>(*pos_) == end_mark_) && at_end_slow();
  }

  // The next line without its line end; the result replaces `line`'s content.
  void read_line(std::string& line);
  // As read_line, without a copy when the line lies whole in the block: the result points into
  // the block, valid until the next read, or else into `scratch`, which then holds the line.
  std::string_view read_line_view(std::string& scratch);
  // The next field; the result replaces `field`'s content.
  void read_field(std::string& field);

  // Passes over the next lines that cannot begin with `key`, as far as the block shows them
  // whole: it searches the block for the key instead of walking its lines. Stops at the start
  // of a line that may begin with the key, and before any line that only a read can judge (one
  // that holds a NUL or a 26, reaches the block's end, or comes near the read limit). Never
  // reads a block, never fails; leaves the reader where that many read_line calls would, and
  // returns how many that is (0: it did not move).
  std::size_t skip_lines_without(std::string_view key);

  // The offset in the source of the byte 26 that ended the data, if one did.
  std::optional<std::uint64_t> end_mark_offset() const {
    if (mark_ == nullptr) return std::nullopt;
    return mark_offset_;
  }

 private:
  static constexpr int kEnd = -1;
  static constexpr int kNoEndMark = -1;  // on devices a byte 26 is data

  bool fill();  // false at the end of data, which then stays
  bool at_end_slow();
  void meet_end_of_data();  // from now on every read meets the end
  void meet_end_mark();     // the data ends at the byte 26 at pos_
  int take();               // the next byte (0 to 255), or kEnd
  void put_back();
  void take_line_feed_after_carriage_return();
  // The common line: ended by CR LF within the next 64 bytes of the block, with no other byte
  // below 32 before that; read in one step. Its CR, or null (nothing consumed) for any other.
  const char* common_line_end();
  bool read_line_in_block(std::string& line);
  static std::size_t lines_in(const char* from, const char* to);
  const char* start_of_line_holding(const char* line, const char* lowest,
                                    const char* carriage_return_end) const;
  void read_quoted_field(std::string& field);

  ByteSource& source_;
  char* const buffer_;
  const std::size_t capacity_;
  const int end_mark_;  // 26, or kNoEndMark
  const FailureContext* const about_;
  const char* pos_;
  const char* end_;
  bool end_of_data_ = false;
  const char* mark_ = nullptr;  // the byte 26 that ended the data
  std::uint64_t fetched_ = 0;  // bytes the source has given
  std::uint64_t mark_offset_ = 0;
};

}  // namespace textio
