#pragma once
// Where appending to an existing file starts: at the first byte 26 among the file's last 128
// bytes, else at its end. Pure.

#include <cstdint>
#include <string_view>

namespace textio {

// How far back from the end the end-of-data mark is looked for.
inline constexpr std::uint64_t kAppendSearchLength = 128;
// Bytes read from the tail: the searched ones plus the three that may end a line before them.
inline constexpr std::uint64_t kAppendTailLength = kAppendSearchLength + 3;

struct AppendPlan {
  std::uint64_t offset = 0;  // where writing starts; the file is never shortened
  // Written first so that the new data begins a line as the reader sees it: empty when the data
  // before the point ends a line, else CR LF, or CR CR LF after an LF.
  std::string_view line_end;
  bool operator==(const AppendPlan&) const = default;
};

// `tail` is the file's last min(size, kAppendTailLength) bytes.
AppendPlan plan_append(std::uint64_t size, std::string_view tail);

}  // namespace textio
