#pragma once
// Reading lines and comma-separated fields from a byte stream, with one byte of look-ahead
// that can be put back. Pure: the bytes come from a ByteSource in blocks, and failures (62 at
// the end of data, 5 at 32,767 collected characters, 14 without memory) go through
// textio::fail.

#include <cstddef>
#include <string>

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
  // `buffer` must outlive the reader. `ends_at_26`: a byte 26 ends the data (disk files).
  Reader(ByteSource& source, char* buffer, std::size_t capacity, bool ends_at_26);
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // The end-of-file test: true at the end of data; consumes nothing.
  bool at_end();

  // The next line without its line end; the result replaces `line`'s content.
  void read_line(std::string& line);
  // The next field; the result replaces `field`'s content.
  void read_field(std::string& field);

 private:
  static constexpr int kEnd = -1;

  bool fill();  // false at the end of data, which then stays
  int take();   // the next byte (0 to 255), or kEnd
  void put_back();
  const char* next_nul();
  void take_line_feed_after_carriage_return();
  void read_quoted_field(std::string& field);

  ByteSource& source_;
  char* const buffer_;
  const std::size_t capacity_;
  const bool ends_at_26_;
  const char* pos_;
  const char* end_;
  const char* nul_;  // a NUL at or after pos_, or end_; stale when before pos_
  bool end_of_data_ = false;
  bool last_block_ = false;  // a byte 26 cut this block short
};

}  // namespace textio
