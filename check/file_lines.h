#pragma once
// A file as the door's reader gives it, line by line, for the checker's passes.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "textio/channels.h"
#include "textio/failure.h"

namespace door::check {

inline constexpr int kCheckChannel = 8;  // beside the door's own 1 to 7

// Closes the checker's own channel however the reading ends, and no other. A file that was only
// read loses nothing when its close is refused, and a reading that failed has its failure
// already: a refusal here is dropped, as the end of a run drops it.
class CheckChannel {
 public:
  explicit CheckChannel(textio::Run& run) : run_(run) {}
  CheckChannel(const CheckChannel&) = delete;
  CheckChannel& operator=(const CheckChannel&) = delete;
  ~CheckChannel() {
    try {
      textio::close_channel(run_, kCheckChannel);
    } catch (const textio::Failure&) {
    }
  }

 private:
  textio::Run& run_;
};

// Every line of `name` (what it is to the door: `role`) as the door's reader gives it, with the
// editor's number of its first line in `at` (an LF inside a line the door reads begins the editor's
// next line). The open is the shared one, so no node's door is ever shut out while a large file is
// read. `at_open` runs once the file is open, `at_end` once the door's reader has met the end of
// the data, before the file is closed.
template <typename AtOpen, typename OnLine, typename AtEnd>
void each_line(textio::Run& run, std::string_view name, std::string_view role, std::uint64_t& at,
               AtOpen at_open, OnLine on_line, AtEnd at_end) {
  at = 1;
  textio::open_channel(run, name, kCheckChannel, textio::Mode::reading, role, /*shared=*/true);
  CheckChannel guard(run);
  at_open();
  std::string scratch;
  while (!textio::at_end_of_data(run, kCheckChannel)) {
    const std::string_view line = textio::read_line_view(run, kCheckChannel, scratch);
    // Nearly every line holds no LF: one search says so, quicker than a count.
    const auto feeds = line.find('\n') == std::string_view::npos
                           ? 0L
                           : static_cast<long>(std::count(line.begin(), line.end(), '\n'));
    on_line(line, feeds);
    at += 1 + static_cast<std::uint64_t>(feeds);
  }
  at_end();
}

template <typename OnLine>
void each_line(textio::Run& run, std::string_view name, std::string_view role, std::uint64_t& at,
               OnLine on_line) {
  each_line(
      run, name, role, at, [] {}, on_line, [] {});
}

}  // namespace door::check
