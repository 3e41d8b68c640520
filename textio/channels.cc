#include "textio/channels.h"

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "textio/append_point.h"
#include "textio/control_codes.h"
#include "textio/dos_errors.h"
#include "textio/dos_view.h"
#include "textio/failure.h"
#include "textio/failure_context.h"
#include "textio/host/host.h"
#include "textio/name_place.h"
#include "textio/name_resolution.h"
#include "textio/reader.h"
#include "textio/run.h"
#include "textio/wait_times.h"

namespace textio {
namespace {

constexpr int kFirstChannel = 1;
constexpr int kLastChannel = 255;

constexpr std::size_t kDeviceBufferSize = 1;  // a device gets every byte at once
constexpr std::size_t kReadBlockSize = 64 * 1024;
constexpr int kLineWidth = 255;

constexpr char kShownInstead = '?';  // a control byte bound for a terminal

class FileSource final : public ByteSource {
 public:
  FileSource(host::Host& host, host::Handle handle, bool device, const FailureContext* about)
      : host_(host), handle_(handle), device_(device), about_(about) {}
  std::size_t read_block(char* buffer, std::size_t capacity) override {
    std::size_t got = 0;
    const host::Error error = host_.read_file(handle_, buffer, capacity, &got);
    if (error != host::kSuccess) fail(failure_for_transfer_refusal(error, device_), about_);
    return got;
  }

 private:
  host::Host& host_;
  host::Handle handle_;
  bool device_;
  const FailureContext* about_;
};

// While a file is written, or the register held from its scan to its record, the signals that
// end a run wait (host::hold_off_ending): a run never ends between the bytes of one record.
class EndingHeldOff {
 public:
  EndingHeldOff() { host::hold_off_ending(); }
  ~EndingHeldOff() { host::let_ending_in(); }
  EndingHeldOff(const EndingHeldOff&) = delete;
  EndingHeldOff& operator=(const EndingHeldOff&) = delete;
};

// A file kept from every other program from a reading channel's open until the appending channel
// that follows on it closes (open_channel_held).
struct HeldFile {
  host::OpenFile file;
  std::string host_path;
  std::unique_ptr<EndingHeldOff> ending_held_off;
};

struct Channel {
  FailureContext about;  // named in every failure raised on the channel
  Mode mode = Mode::reading;
  std::string host_path;
  std::uint64_t size_at_open = 0;
  host::Handle handle = host::Handle::none;
  bool device = false;    // a character device: no end-of-data mark, bytes at once
  bool terminal = false;  // a device that would act on control bytes

  // Writing and appending. A disk file gets all the channel's bytes in one write at Close, so
  // that no record, pair of lines or notice reaches it in part; a device gets each byte at once.
  std::unique_ptr<EndingHeldOff> ending_held_off;  // given up last, once the file is closed
  std::string out;
  std::size_t out_capacity = 0;  // a device's; a disk file's buffer grows
  bool handed_over = false;      // writing mode cuts the file at the first hand-over
  std::uint64_t handed = 0;      // bytes the file has taken
  std::uint8_t column = 0;

  // Appending to a disk file: what it takes to give a record back that the disk took in part.
  bool undoable = false;
  std::uint64_t size_before = 0;
  std::uint64_t append_point = 0;
  std::string overwritten;  // the old bytes from the append point to the old end
  // Writing a disk file in place (it cannot be replaced whole): its old content, put back when
  // the new one cannot be written whole.
  bool restorable = false;
  std::string old_content;

  // Reading.
  bool scan = false;             // opened held: a record may follow on what it read
  std::optional<HeldFile> hold;  // kept, not let go, when the channel closes
  std::unique_ptr<char[]> in;
  std::unique_ptr<FileSource> source;
  std::unique_ptr<Reader> reader;
};

// Where the last held reading found the end of its file's data, for the append that follows.
struct ScanEnd {
  std::string host_path;
  std::optional<std::uint64_t> end_mark;  // the byte 26 that ended the data, if one did
};

}  // namespace

// The run's channels (textio/run.h).
struct ChannelTable {
  std::array<std::unique_ptr<Channel>, kLastChannel + 1> channels;
  std::optional<HeldFile> held;  // a hold whose reading channel has closed
  std::optional<ScanEnd> scan_end;
};
ChannelTable* make_channel_table() { return new ChannelTable; }
void drop_channel_table(ChannelTable* table) { delete table; }

namespace {

bool valid_number(int number) { return number >= kFirstChannel && number <= kLastChannel; }

// The open channel `number`, which must be writing (`writes`) or reading.
Channel& channel_numbered(Run& run, int number, bool writes) {
  if (!valid_number(number) || !run.channels().channels[number]) fail(kBadFileNameOrNumber);
  Channel& channel = *run.channels().channels[number];
  if ((channel.mode != Mode::reading) != writes) fail(kBadFileMode, &channel.about);
  return channel;
}

// --- opening ---------------------------------------------------------------------------

struct DosOpen {
  host::OpenFile file;  // its handle is none when refused
  int code = 0;         // the DOS code of a refusal
  host::Error extended = host::kSuccess;
  bool is_open() const { return file.handle != host::Handle::none; }
};

DosOpen refused(int code, host::Error extended = host::kSuccess) { return {{}, code, extended}; }

DosOpen refused_by_host(host::Error error, const FailureContext& about) {
  if (const int failure = failure_for_open_refusal(error)) fail(failure, &about);
  return refused(dos_code_of(error), error);
}

bool is_collision(host::Error error) {
  return error == host::kSharingViolation || error == host::kLockViolation;
}

// Until when an open waits for another program (another node's door) to let the file go. One
// deadline for the whole open procedure, so that its second try does not wait again.
struct CollisionWait {
  CollisionWait(host::Host& host, int milliseconds)
      : host(host),
        until(host.steady_milliseconds() + static_cast<std::uint64_t>(milliseconds)),
        attempts_left(milliseconds / kCollisionRetryMilliseconds) {}
  host::Host& host;
  std::uint64_t until;
  int attempts_left;  // for a clock that stands still
  bool over() const { return attempts_left <= 0 || host.steady_milliseconds() >= until; }
};

// Opens without ever blocking: while another program's use of the file collides with ours, the
// open is tried again after a short pause, until the wait is over.
DosOpen dos_open(host::Host& host, const std::string& path, host::FileAccess access, bool shared,
                 CollisionWait& wait, const FailureContext& about) {
  const host::Sharing sharing = shared ? host::Sharing::deny_none : host::Sharing::compatibility;
  for (;;) {
    DosOpen result;
    const host::Error error = host.open_file(path, access, sharing, &result.file);
    if (error == host::kSuccess) return result;
    if (!is_collision(error) || wait.over()) return refused_by_host(error, about);
    host.sleep_milliseconds(kCollisionRetryMilliseconds);
    --wait.attempts_left;
  }
}

DosOpen dos_create(host::Host& host, const std::string& path, const FailureContext& about) {
  const host::Error error = host.create_file(path);
  if (error == host::kSuccess) return {};
  if (is_no_room_to_create(error)) return refused(host::kAccessDenied, host::kCannotMake);
  return refused_by_host(error, about);
}

FileUse use_of(Mode mode) {
  switch (mode) {
    case Mode::reading:
      return FileUse::opening;
    case Mode::writing:
      return FileUse::writing;
    case Mode::appending:
      return FileUse::appending;
  }
  return FileUse::opening;
}

host::FileAccess access_of(Mode mode) {
  switch (mode) {
    case Mode::reading:
      return host::FileAccess::read_only;
    case Mode::writing:
      return host::FileAccess::write_only;
    case Mode::appending:
      return host::FileAccess::read_write;
  }
  return host::FileAccess::read_only;
}

// The open procedure with its refusals; returns the open file.
host::OpenFile open_file_for(host::Host& host, const HostLocation& where, Mode mode, bool shared,
                             CollisionWait& wait, const FailureContext& about) {
  if (where.lookup == Lookup::path_missing) fail(kPathNotFound, &about);
  // Several entries answer to the file's 8.3 name: it is none of them, and none is made.
  if (!where.colliding.empty()) fail(kFileNotFound, &about);
  host::FileAccess access = access_of(mode);
  host::Error first_extended = host::kSuccess;  // of the refusal that lowered an append
  for (;;) {
    DosOpen opened = where.lookup == Lookup::folder_denied
                         ? refused(host::kAccessDenied)
                         : dos_open(host, where.host_path, access, shared, wait, about);
    if (!opened.is_open() && opened.code == host::kFileNotFound && mode != Mode::reading) {
      const DosOpen created = dos_create(host, where.host_path, about);
      if (created.code == host::kAccessDenied) {
        fail(created.extended == host::kCannotMake ? kTooManyFiles : kPathFileAccessError, &about);
      }
      opened = created.code == 0 ? dos_open(host, where.host_path, access, shared, wait, about)
                                 : created;
    }
    if (opened.is_open()) {
      // Appending reads the file's tail: a file that opens for writing only will not do.
      // When another program held the file at the first try and let it go before the second,
      // that collision is the cause, not the access.
      if (mode == Mode::appending && access == host::FileAccess::write_only &&
          !opened.file.character_device) {
        host.close_file(opened.file.handle);
        fail(failure_for_access_denied(first_extended), &about);
      }
      return opened.file;
    }
    if (opened.code == host::kPathNotFound) fail(kPathNotFound, &about);
    if (mode == Mode::reading) {
      if (opened.code == host::kAccessDenied)
        fail(failure_for_access_denied(opened.extended), &about);
      fail(kFileNotFound, &about);
    }
    if (opened.code == host::kAccessDenied) {
      if (mode == Mode::appending && access == host::FileAccess::read_write) {
        access = host::FileAccess::write_only;  // tried once
        first_extended = opened.extended;
        continue;
      }
      fail(failure_for_access_denied(opened.extended), &about);
    }
    if (opened.code == host::kFileNotFound) fail(kFileNotFound, &about);
    fail(mode == Mode::writing ? kTooManyFiles : kPathFileAccessError, &about);
  }
}

// The open of a held reading channel: reading and writing, every other program kept out, the
// access that the appending channel taking the hold over needs. nullopt when the file refuses
// that for any reason but another program's use of it: the open procedure for reading then
// takes over, with the refusals it has always had.
std::optional<host::OpenFile> open_held(host::Host& host, const HostLocation& where,
                                        CollisionWait& wait) {
  if (where.lookup != Lookup::found) return std::nullopt;
  for (;;) {
    host::OpenFile file;
    const host::Error error = host.open_file(where.host_path, host::FileAccess::read_write,
                                             host::Sharing::compatibility, &file);
    if (error == host::kSuccess) return file;
    if (!is_collision(error) || wait.over()) return std::nullopt;
    host.sleep_milliseconds(kCollisionRetryMilliseconds);
    --wait.attempts_left;
  }
}

// The held file that an appending open of `where` takes over, if any, with its held-off ending.
std::optional<host::OpenFile> take_held(ChannelTable& table, const HostLocation& where,
                                        std::unique_ptr<EndingHeldOff>& ending_held_off) {
  if (!table.held || where.lookup != Lookup::found || table.held->host_path != where.host_path) {
    return std::nullopt;
  }
  const host::OpenFile file = table.held->file;
  ending_held_off = std::move(table.held->ending_held_off);
  table.held.reset();
  return file;
}

std::unique_ptr<char[]> buffer_of(std::size_t size) {
  return std::unique_ptr<char[]>(new (std::nothrow) char[size]);
}

// Fails after closing a file that no channel holds yet.
[[noreturn]] void fail_closing(host::Host& host, host::Handle handle, int failure,
                               const FailureContext& about) {
  host.close_file(handle);
  fail(failure, &about);
}

// A FIFO never ends, or blocks, and so does a device such as /dev/zero: the door reads and
// writes disk files and the two devices of its DOS names only, so that nothing it opens can hang
// a run.
void refuse_other_than_files(host::Host& host, const host::OpenFile& file,
                             const HostLocation& where, FailureContext& about) {
  if (file.other_kind) {
    about.detail = "not a disk file but a FIFO, a socket or a block device";
  } else if (file.character_device && !where.dos_device) {
    about.detail = "a device; the only devices the door opens are NUL and CON";
  } else {
    return;
  }
  fail_closing(host, file.handle, kDeviceUnavailable, about);
}

std::unique_ptr<Channel> channel_on(host::Host& host, const host::OpenFile& file, Mode mode,
                                    FailureContext about) {
  std::unique_ptr<Channel> channel(new (std::nothrow) Channel);
  if (!channel) fail_closing(host, file.handle, kOutOfMemory, about);
  channel->about = std::move(about);
  channel->mode = mode;
  channel->handle = file.handle;
  channel->device = file.character_device;
  channel->terminal = file.terminal;
  if (mode == Mode::reading) {
    channel->in = buffer_of(kReadBlockSize);
    channel->source.reset(new (std::nothrow)
                              FileSource(host, file.handle, channel->device, &channel->about));
    if (channel->in && channel->source) {
      channel->reader.reset(new (std::nothrow) Reader(
          *channel->source, channel->in.get(), kReadBlockSize, !channel->device, &channel->about));
    }
    if (!channel->reader) fail_closing(host, file.handle, kOutOfMemory, channel->about);
  } else {
    channel->out_capacity = channel->device ? kDeviceBufferSize : 0;
  }
  return channel;
}

// Reads the file's tail and places the writing position at its append point.
void seek_append_point(host::Host& host, Channel& channel, std::uint64_t size) {
  const std::uint64_t tail_length = size < kAppendTailLength ? size : kAppendTailLength;
  char tail[kAppendTailLength];
  std::size_t have = 0;
  host::Error error = host.seek_file(channel.handle, size - tail_length);
  while (error == 0 && have < tail_length) {
    std::size_t got = 0;
    error = host.read_file(channel.handle, tail + have, tail_length - have, &got);
    if (got == 0) break;
    have += got;
  }
  const AppendPlan plan = plan_append(size - tail_length + have, std::string_view(tail, have));
  if (error == host::kSuccess) error = host.seek_file(channel.handle, plan.offset);
  if (error != host::kSuccess)
    fail_closing(host, channel.handle, failure_for_transfer_refusal(error, false), channel.about);
  const std::uint64_t tail_start = size - tail_length;
  channel.undoable = true;
  channel.size_before = tail_start + have;
  channel.append_point = plan.offset;
  channel.overwritten.assign(tail + (plan.offset - tail_start), tail + have);
  channel.out.assign(plan.line_end);
}

// A record appended after a held reading must be read back by the next reading: where a byte 26
// ended that reading before the file's end, the append point (at its end, or at a byte 26 among
// its last bytes) lies where no reading finds the record, or leaves the lines after the 26 as a
// torn line behind it. Only a byte 26 followed by nothing but more of them, within the bytes
// the append point is looked for in, is written over as before.
void refuse_append_after_end_mark(Run& run, Channel& channel) {
  const std::optional<ScanEnd> scan = std::exchange(run.channels().scan_end, std::nullopt);
  if (!scan || scan->host_path != channel.host_path || !scan->end_mark) return;
  const bool only_marks_after =
      channel.overwritten.find_first_not_of(kEndOfData) == std::string::npos;
  if (channel.append_point == *scan->end_mark && only_marks_after) return;
  channel.about.detail = "a byte 26 at offset " + std::to_string(*scan->end_mark) +
                         " ends what a scan reads, and the file goes on after it: a record "
                         "added now would not be read back whole";
  fail_closing(run.host(), channel.handle, kPathFileAccessError, channel.about);
}

// A notice is what a host shows the caller: rather than one cut short, or new lines over old
// ones, the old one stays when the new one cannot be written. Files larger than this are not
// kept, and keep what the disk took.
constexpr std::uint64_t kLargestKeptOldContent = 1 << 20;

// A file that was opened for writing only (open_for_rewrite could not have it for reading too)
// is not kept.
void keep_old_content(host::Host& host, Channel& channel, std::uint64_t size) {
  if (size > kLargestKeptOldContent) return;
  std::string old(static_cast<std::size_t>(size), '\0');
  std::size_t have = 0;
  while (have < old.size()) {
    std::size_t got = 0;
    if (host.read_file(channel.handle, old.data() + have, old.size() - have, &got) !=
            host::kSuccess ||
        got == 0) {
      break;
    }
    have += got;
  }
  if (host.seek_file(channel.handle, 0) != host::kSuccess) {
    fail_closing(host, channel.handle, kPathFileAccessError, channel.about);
  }
  if (have != old.size()) return;
  channel.old_content = std::move(old);
  channel.restorable = true;
}

// The open of a file to rewrite: for reading as well, so that its old content can be kept; when
// the file refuses that for any reason, the open procedure for writing takes over, with the
// refusals it has always had.
std::optional<host::OpenFile> open_for_rewrite(host::Host& host, const HostLocation& where) {
  if (where.lookup != Lookup::found) return std::nullopt;
  host::OpenFile file;
  if (host.open_file(where.host_path, host::FileAccess::read_write, host::Sharing::compatibility,
                     &file) != host::kSuccess) {
    return std::nullopt;
  }
  return file;
}

// --- writing ---------------------------------------------------------------------------

host::Error write_file(host::Host& host, Channel& channel, const char* bytes, std::size_t count,
                       std::size_t* taken) {
  return host.write_file(channel.handle, bytes, count, taken);
}

host::Error truncate_file(host::Host& host, Channel& channel, std::uint64_t length) {
  return host.truncate_file(channel.handle, length);
}

host::Error close_file(host::Host& host, Channel& channel) {
  return host.close_file(channel.handle);
}

bool acts_on_terminal(unsigned char byte) {
  if (byte == kBell || byte == kTab || byte == kLineFeed || byte == kCarriageReturn) return false;
  return byte < 32 || byte == 127 || (byte >= 0x80 && byte <= 0x9F);
}

// An append that the file took only in part is taken back whole, so that no torn line stays for
// the next run to read or to join; the channel's lock kept other writers out meanwhile.
// When that fails too, the failure says where the cut line begins.
void undo_append(host::Host& host, Channel& channel) {
  if (!channel.undoable || channel.handed == 0) return;
  std::size_t taken = 0;
  if (host.truncate_file(channel.handle, channel.size_before) == host::kSuccess &&
      host.seek_file(channel.handle, channel.append_point) == host::kSuccess &&
      host.write_file(channel.handle, channel.overwritten.data(), channel.overwritten.size(),
                      &taken) == host::kSuccess) {
    return;
  }
  channel.about.detail = "the " + std::to_string(channel.handed) + " bytes it took from offset " +
                         std::to_string(channel.append_point) +
                         " could not be taken back: a cut line stays there, which the next "
                         "record appended to the file ends before its own";
}

void restore_old_content(host::Host& host, Channel& channel) {
  if (!channel.restorable || channel.handed == 0) return;
  std::size_t taken = 0;
  if (host.seek_file(channel.handle, 0) == host::kSuccess &&
      host.write_file(channel.handle, channel.old_content.data(), channel.old_content.size(),
                      &taken) == host::kSuccess &&
      host.truncate_file(channel.handle, channel.old_content.size()) == host::kSuccess) {
    return;
  }
  channel.about.detail =
      "its old content could not be put back: it holds what the disk took of "
      "the new one";
}

// What replace_whole says when the file cannot be replaced, and is written in place instead.
constexpr int kWrittenInPlace = -1;

// A rewritten file's new content goes to a file of its own, which then takes the old one's place
// in one step: a host shows the caller the old notice or the new one, never a cut or mixed one,
// whatever stops the run. The channel's own handle, through which nothing was written, is closed
// before (Windows keeps an open file in place); a replacement that is not used is removed.
// Returns the failure, 0, or kWrittenInPlace when no replacement can be made (a folder the door
// may not write, a file with other names or an owner the door cannot give it).
int replace_whole(host::Host& host, Channel& channel) {
  std::string replacement;
  host::OpenFile made;
  if (host.create_replacement(channel.host_path, &replacement, &made) != host::kSuccess) {
    return kWrittenInPlace;
  }
  std::size_t taken = 0;
  host::Error error = host.write_file(made.handle, channel.out.data(), channel.out.size(), &taken);
  const host::Error closed = host.close_file(made.handle);
  if (error == host::kSuccess) error = closed;
  int failure = error == host::kSuccess ? 0 : failure_for_transfer_refusal(error, false);
  if (failure == 0) {
    host.close_file(std::exchange(channel.handle, host::Handle::none));
    CollisionWait wait(host, host.on_network_share(channel.host_path) ? kShareWaitMilliseconds
                                                                      : kCollisionWaitMilliseconds);
    while (is_collision(error = host.replace_file(replacement, channel.host_path)) &&
           !wait.over()) {
      host.sleep_milliseconds(kCollisionRetryMilliseconds);
      --wait.attempts_left;
    }
    if (error != host::kSuccess) {
      failure = is_collision(error) ? failure_for_access_denied(error)
                                    : failure_for_transfer_refusal(error, false);
      channel.about.detail = "its new content could not take the old one's place, which it keeps";
    }
  }
  if (failure != 0) host.remove_file(replacement);
  return failure;
}

// Closes the channel at once; the rest of the buffer is lost. A writing channel keeps what the
// file took, an appending one gives it back.
[[noreturn]] void fail_and_drop(Run& run, int number, int failure) {
  std::unique_ptr<Channel> channel = std::move(run.channels().channels[number]);
  undo_append(run.host(), *channel);
  close_file(run.host(), *channel);
  fail(failure, &channel->about);
}

bool rewrites_disk_file(const Channel& channel) {
  return channel.mode == Mode::writing && !channel.device;
}

// Hands the buffered bytes to the file; a writing channel cuts its disk file at the first
// hand-over, so that it keeps its old content until then. Returns the failure of a refusal, or 0.
int write_buffered(host::Host& host, Channel& channel) {
  if (rewrites_disk_file(channel) && !channel.handed_over) {
    if (const host::Error error = truncate_file(host, channel, 0)) {
      return failure_for_transfer_refusal(error, false);
    }
  }
  channel.handed_over = true;
  if (channel.out.empty()) return 0;
  std::size_t taken = 0;
  const host::Error error =
      write_file(host, channel, channel.out.data(), channel.out.size(), &taken);
  channel.handed += taken;
  if (error != host::kSuccess) return failure_for_transfer_refusal(error, channel.device);
  channel.out.clear();
  return 0;
}

// The first hand-over of a writing channel at Close: the old content is written over and what
// is left of it cut off after, in place of cutting first. The file ends the same, but cutting a
// file to nothing makes some file systems (ext4) flush it at once, which costs more than all
// the rest of a run.
int write_buffered_at_close(host::Host& host, Channel& channel) {
  if (!rewrites_disk_file(channel) || channel.handed_over) return write_buffered(host, channel);
  channel.handed_over = true;
  // A write the file refused is not cut after: what it took is put back by the close, and a file
  // that took nothing keeps its old content as it is.
  if (const int failure = write_buffered(host, channel)) return failure;
  const host::Error error = truncate_file(host, channel, channel.handed);
  return error == host::kSuccess ? 0 : failure_for_transfer_refusal(error, false);
}

void hand_over(Run& run, int number, Channel& channel) {
  if (const int failure = write_buffered(run.host(), channel)) fail_and_drop(run, number, failure);
}

void put_byte(Run& run, int number, Channel& channel, char byte) {
  const auto code = static_cast<unsigned char>(byte);
  if (channel.device && byte == kEndOfData) return;
  if (channel.device && channel.out.size() == channel.out_capacity) hand_over(run, number, channel);
  channel.out += channel.terminal && acts_on_terminal(code) ? kShownInstead : byte;
  // The column follows the bytes as the door wrote them.
  if (byte == kCarriageReturn) {
    channel.column = 0;
  } else if (code >= 32) {
    ++channel.column;  // eight bits: wraps from 255 to 0
  }
}

void put_text(Run& run, int number, Channel& channel, std::string_view text) {
  for (char byte : text) put_byte(run, number, channel, byte);
}

void put_line_end(Run& run, int number, Channel& channel) {
  put_byte(run, number, channel, kCarriageReturn);
  put_byte(run, number, channel, kLineFeed);
  if (channel.device && !channel.out.empty()) hand_over(run, number, channel);
}

}  // namespace

// --- the channel operations ------------------------------------------------------------

namespace {

void open_numbered(Run& run, std::string_view name, int number, Mode mode, std::string_view role,
                   bool shared, bool held) {
  if (!valid_number(number)) fail(kBadFileNameOrNumber);
  if (run.channels().channels[number]) fail(kFileAlreadyOpen);

  // Made before the file is open: once it is, nothing but a failure may stop the open.
  std::string reading_step = mode == Mode::reading ? step_text(FileUse::reading, role) : "";
  NamePlace place = locate_name(run, name, step_text(use_of(mode), role));
  FailureContext about = std::move(place.about);
  about.role = role;
  about.use = use_of(mode);
  const HostLocation& where = place;
  CollisionWait wait(run.host(), run.host().on_network_share(where.host_path)
                                     ? kShareWaitMilliseconds
                                     : kCollisionWaitMilliseconds);
  std::optional<host::OpenFile> file = held ? open_held(run.host(), where, wait) : std::nullopt;
  const bool holds = file && !file->character_device;
  std::unique_ptr<EndingHeldOff> ending_held_off;
  if (holds || mode != Mode::reading) ending_held_off = std::make_unique<EndingHeldOff>();
  // Nothing has been written to a held file since it was opened, so its size still holds.
  if (!file && mode == Mode::appending) file = take_held(run.channels(), where, ending_held_off);
  if (!file && mode == Mode::writing) file = open_for_rewrite(run.host(), where);
  if (!file) file = open_file_for(run.host(), where, mode, shared, wait, about);
  refuse_other_than_files(run.host(), *file, where, about);
  std::unique_ptr<Channel> channel = channel_on(run.host(), *file, mode, std::move(about));
  if (holds) {
    channel->hold = HeldFile{*file, where.host_path, std::move(ending_held_off)};
  } else {
    channel->ending_held_off = std::move(ending_held_off);
  }
  channel->host_path = where.host_path;
  channel->size_at_open = file->size;
  if (mode == Mode::appending && !channel->device) {
    seek_append_point(run.host(), *channel, file->size);
    refuse_append_after_end_mark(run, *channel);
  }
  channel->scan = held;
  if (mode == Mode::reading) {
    channel->about.step = std::move(reading_step);
    channel->about.use = FileUse::reading;
  }
  run.channels().channels[number] = std::move(channel);
}

}  // namespace

[[gnu::noinline]] void open_channel(Run& run, std::string_view name, int number, Mode mode,
                                    std::string_view role, bool shared) {
  TEXTIO_CALL_SITE;
  open_numbered(run, name, number, mode, role, shared, false);
}

[[gnu::noinline]] void open_channel_held(Run& run, std::string_view name, int number,
                                         std::string_view role) {
  TEXTIO_CALL_SITE;
  let_go_of_held_file(run);
  run.channels().scan_end.reset();
  open_numbered(run, name, number, Mode::reading, role, false, true);
}

void let_go_of_held_file(Run& run) {
  if (!run.channels().held) return;
  // Only read through: nothing is lost if the close is refused.
  run.host().close_file(run.channels().held->file.handle);
  run.channels().held.reset();
}

FailureContext channel_context(Run& run, int number) {
  if (!valid_number(number) || !run.channels().channels[number]) fail(kBadFileNameOrNumber);
  return run.channels().channels[number]->about;
}

[[gnu::noinline]] void close_channel(Run& run, int number) {
  TEXTIO_CALL_SITE;
  if (!valid_number(number) || !run.channels().channels[number]) return;
  std::unique_ptr<Channel> channel = std::move(run.channels().channels[number]);
  if (channel->scan) {
    run.channels().scan_end = ScanEnd{channel->host_path, channel->reader->end_mark_offset()};
  }
  if (channel->hold) {
    run.channels().held = std::move(channel->hold);
    return;
  }
  int failure =
      rewrites_disk_file(*channel) ? replace_whole(run.host(), *channel) : kWrittenInPlace;
  if (channel->mode != Mode::reading && failure == kWrittenInPlace) {
    if (rewrites_disk_file(*channel)) keep_old_content(run.host(), *channel, channel->size_at_open);
    failure = write_buffered_at_close(run.host(), *channel);
    if (failure != 0) {
      undo_append(run.host(), *channel);
      restore_old_content(run.host(), *channel);
    }
  }
  if (failure == kWrittenInPlace) failure = 0;  // a reading channel
  if (channel->handle != host::Handle::none) {
    const host::Error error = close_file(run.host(), *channel);
    if (failure == 0 && error != host::kSuccess) {
      failure = failure_for_transfer_refusal(error, channel->device);
    }
  }
  if (failure != 0) fail(failure, &channel->about);
}

void close_all_channels(Run& run) {
  for (int number = kFirstChannel; number <= kLastChannel; ++number) {
    // The run is ending: a failure here has nowhere left to go.
    try {
      close_channel(run, number);
    } catch (const Failure&) {
    }
  }
  let_go_of_held_file(run);
}

[[gnu::noinline]] bool at_end_of_data(Run& run, int number) {
  TEXTIO_CALL_SITE;
  return channel_numbered(run, number, false).reader->at_end();
}

[[gnu::noinline]] void write_text(Run& run, int number, std::string_view text) {
  TEXTIO_CALL_SITE;
  put_text(run, number, channel_numbered(run, number, true), text);
}

[[gnu::noinline]] void write_text_and_end_line(Run& run, int number, std::string_view text) {
  TEXTIO_CALL_SITE;
  Channel& channel = channel_numbered(run, number, true);
  put_text(run, number, channel, text);
  put_line_end(run, number, channel);
}

[[gnu::noinline]] void pad_to_column(Run& run, int number, int column) {
  TEXTIO_CALL_SITE;
  Channel& channel = channel_numbered(run, number, true);
  const int target = column < 1 ? 0 : (column - 1) % kLineWidth;
  if (target < channel.column) {
    put_line_end(run, number, channel);
  }
  for (int blanks = target - channel.column; blanks > 0; --blanks) {
    put_byte(run, number, channel, kBlank);
  }
}

[[gnu::noinline]] std::string read_line(Run& run, int number) {
  TEXTIO_CALL_SITE;
  std::string line;
  channel_numbered(run, number, false).reader->read_line(line);
  return line;
}

[[gnu::noinline]] std::string_view read_line_view(Run& run, int number, std::string& scratch) {
  TEXTIO_CALL_SITE;
  return channel_numbered(run, number, false).reader->read_line_view(scratch);
}

[[gnu::noinline]] std::size_t skip_lines_without(Run& run, int number, std::string_view key) {
  TEXTIO_CALL_SITE;
  return channel_numbered(run, number, false).reader->skip_lines_without(key);
}

[[gnu::noinline]] std::string read_field(Run& run, int number) {
  TEXTIO_CALL_SITE;
  std::string field;
  channel_numbered(run, number, false).reader->read_field(field);
  return field;
}

}  // namespace textio
