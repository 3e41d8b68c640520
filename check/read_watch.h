#pragma once
// The checker's view of its own reading of one file through the door's channels: what the
// channel cannot say, the size the file had when it was opened and what lies after the byte 26
// that ended the data the door's reader gives (its reader never delivers those bytes). A
// wrapper over the host of the run that reads: it watches the first disk file that run opens,
// and passes every call on unchanged.

#include <cstdint>

#include "textio/host/host.h"

namespace door::check {

class ReadWatch final : public textio::host::HostWrapper {
 public:
  explicit ReadWatch(textio::host::Host& target) : textio::host::HostWrapper(target) {}

  // The watched file's size at its open; 0 before it is open.
  std::uint64_t size_at_open() const { return size_at_open_; }

  // From the first byte 26 the reading met to the file's end: the door's data ends there, since
  // its reader delivers every byte before the first 26 and none from it on. Reads on from where
  // the reading stopped, on the watched file while it is still open. Nothing when no byte 26
  // has been met.
  struct AfterEndOfData {
    std::uint64_t bytes = 0;  // the byte 26 included
    std::uint64_t line_feeds = 0;
    std::uint64_t carriage_returns = 0;
  };
  AfterEndOfData after_end_of_data();

  textio::host::Error open_file(const std::string& path, textio::host::FileAccess access,
                                textio::host::Sharing sharing,
                                textio::host::OpenFile* file) override;
  textio::host::Error read_file(textio::host::Handle handle, char* buffer, std::size_t capacity,
                                std::size_t* got) override;
  textio::host::Error close_file(textio::host::Handle handle) override;

 private:
  void count_after_mark(const char* bytes, std::size_t count);

  bool opened_ = false;  // the one file watched has been opened
  textio::host::Handle handle_ = textio::host::Handle::none;
  std::uint64_t size_at_open_ = 0;
  bool mark_met_ = false;
  AfterEndOfData after_;
};

}  // namespace door::check
