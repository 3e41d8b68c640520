/*
 * Learns from the results of calls already passed on to the target: the open gives the handle and
 * size, and reads on that handle are searched for the mark and then tallied. The tally is whole
 * only once after_end_of_data has drained the file, which must happen before the file is closed.
 */
#include "check/read_watch.h"

#include <algorithm>
#include <vector>

#include "textio/control_codes.h"

namespace door::check {

namespace host = textio::host;

host::Error ReadWatch::open_file(const std::string& path, host::FileAccess access,
                                 host::Sharing sharing, host::OpenFile* file) {
  const host::Error error = target().open_file(path, access, sharing, file);
  // A device has no byte 26 that ends its data.
  if (error == host::kSuccess && !opened_ && !file->character_device && !file->other_kind) {
    opened_ = true;
    handle_ = file->handle;
    size_at_open_ = file->size;
  }
  return error;
}

host::Error ReadWatch::read_file(host::Handle handle, char* buffer, std::size_t capacity,
                                 std::size_t* got) {
  const host::Error error = target().read_file(handle, buffer, capacity, got);
  if (handle != handle_ || *got == 0) return error;
  const char* from = buffer;
  // Counting starts at the mark itself: in a block of 100 bytes with the mark at index 40, 60 are
  // counted. Later blocks count whole.
  if (!mark_met_) {
    from = std::find(buffer, buffer + *got, textio::kEndOfData);
    mark_met_ = from != buffer + *got;
  }
  if (mark_met_) count_after_mark(from, static_cast<std::size_t>(buffer + *got - from));
  return error;
}

host::Error ReadWatch::close_file(host::Handle handle) {
  // Forgotten because the host may give the number to another file; opened_ stays set, so no later
  // file is watched.
  if (handle == handle_) handle_ = host::Handle::none;
  return target().close_file(handle);
}

ReadWatch::AfterEndOfData ReadWatch::after_end_of_data() {
  if (!mark_met_) return {};
  std::vector<char> block(64 * 1024);
  std::size_t got = 0;
  // Reading through this class's own read_file is what tallies each block.
  while (handle_ != host::Handle::none &&
         read_file(handle_, block.data(), block.size(), &got) == host::kSuccess && got > 0) {
  }
  return after_;
}

void ReadWatch::count_after_mark(const char* bytes, std::size_t count) {
  after_.bytes += count;
  after_.line_feeds +=
      static_cast<std::uint64_t>(std::count(bytes, bytes + count, textio::kLineFeed));
  after_.carriage_returns +=
      static_cast<std::uint64_t>(std::count(bytes, bytes + count, textio::kCarriageReturn));
}

}  // namespace door::check
