#pragma once
// Bytes held in memory, handed to a Reader block by block: for reading what is not a file.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "textio/reader.h"

namespace textio {

class MemorySource final : public ByteSource {
 public:
  // `bytes` must outlive the source; no block is larger than `block`.
  explicit MemorySource(std::string_view bytes,
                        std::size_t block = std::numeric_limits<std::size_t>::max())
      : bytes_(bytes), block_(block) {}
  // A string literal, every byte of it up to its closing NUL.
  template <std::size_t N>
  explicit MemorySource(const char (&literal)[N],
                        std::size_t block = std::numeric_limits<std::size_t>::max())
      : MemorySource(std::string_view(literal, N - 1), block) {}
  // A temporary string would be gone before the first read.
  explicit MemorySource(std::string&&, std::size_t = 0) = delete;

  std::size_t read_block(char* buffer, std::size_t capacity) override {
    const std::size_t count = std::min({capacity, block_, bytes_.size()});
    std::memcpy(buffer, bytes_.data(), count);
    bytes_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view bytes_;
  std::size_t block_;
};

}  // namespace textio
