#include "textio/channels.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>

#include "textio/append_point.h"
#include "textio/dos_errors.h"
#include "textio/dos_view.h"
#include "textio/failure.h"
#include "textio/host.h"
#include "textio/name_resolution.h"
#include "textio/reader.h"

namespace textio {
namespace {

constexpr int kFirstChannel = 1;
constexpr int kLastChannel = 255;
// The door's own numbers for misuse of a channel; they have no message of their own.
constexpr int kBadFileMode = 54;
constexpr int kFileAlreadyOpen = 55;

constexpr std::size_t kTransferBufferSize = 512;  // the writing side hands over 512 bytes
constexpr std::size_t kDeviceBufferSize = 1;      // a device gets every byte at once
constexpr std::size_t kReadBlockSize = 64 * 1024;
constexpr int kLineWidth = 255;

constexpr char kLineFeed = 10;
constexpr char kCarriageReturn = 13;
constexpr char kEndOfData = 26;
constexpr char kBlank = 32;
constexpr char kShownInstead = '?';  // a control byte bound for a terminal

class FileSource final : public ByteSource {
 public:
  FileSource(int fd, bool device) : fd_(fd), device_(device) {}
  std::size_t read_block(char* buffer, std::size_t capacity) override {
    std::size_t got = 0;
    const int error = host::read_file(fd_, buffer, capacity, &got);
    if (error != 0) fail(failure_for_transfer_error(error, device_));
    return got;
  }

 private:
  int fd_;
  bool device_;
};

struct Channel {
  Mode mode = Mode::reading;
  int fd = -1;
  bool device = false;    // a character device: no end-of-data mark, bytes at once
  bool terminal = false;  // a device that would act on control bytes

  // Writing and appending.
  std::unique_ptr<char[]> out;
  std::size_t out_capacity = 0;
  std::size_t out_used = 0;
  bool handed_over = false;  // writing mode cuts the file at the first hand-over
  std::uint8_t column = 0;

  // Appending to a disk file: what it takes to give a record back that the disk took in part.
  bool undoable = false;
  std::uint64_t size_before = 0;
  std::uint64_t append_point = 0;
  std::string overwritten;  // the old bytes from the append point to the old end

  // Reading.
  std::unique_ptr<char[]> in;
  std::unique_ptr<FileSource> source;
  std::unique_ptr<Reader> reader;
};

std::array<std::unique_ptr<Channel>, kLastChannel + 1> g_channels;

bool valid_number(int number) { return number >= kFirstChannel && number <= kLastChannel; }

Channel& open_channel_numbered(int number, bool writes) {
  if (!valid_number(number) || !g_channels[number]) fail(kBadFileNameOrNumber);
  Channel& channel = *g_channels[number];
  if ((channel.mode != Mode::reading) != writes) fail(kBadFileMode);
  return channel;
}

// --- opening ---------------------------------------------------------------------------

struct DosOpen {
  int fd = -1;
  int code = 0;  // the DOS code of a refusal
  int extended = kExtendedNone;
  host::FileInfo info;
};

DosOpen refused(int code, int extended = kExtendedNone) { return {-1, code, extended, {}}; }

DosOpen refused_by_host(int error) {
  if (const int failure = failure_for_open_error(error)) fail(failure);
  return refused(dos_code_for_open_error(error));
}

// DOS's own open, with what this host lacks: read-only files refused even to root, and the
// file-sharing check as a lock that other doors on other nodes see.
DosOpen dos_open(const std::string& path, host::FileAccess access, bool shared) {
  DosOpen result;
  if (const int error = host::open_file(path, access, &result.fd)) return refused_by_host(error);
  const bool writes = access != host::FileAccess::read_only;
  int error = host::file_info(result.fd, &result.info);
  if (error == 0 && result.info.directory) error = EISDIR;
  if (error == 0 && writes && !result.info.character_device && !result.info.writable_by_someone) {
    error = EACCES;
  }
  if (error != 0) {
    host::close_file(result.fd);
    return refused_by_host(error);
  }
  if (!shared && !result.info.character_device) {
    const int lock_error = host::lock_file(result.fd, writes);
    if (lock_error != 0) {
      host::close_file(result.fd);
      return refused(kDosAccessDenied, lock_error == EWOULDBLOCK ? kExtendedSharingViolation
                                                                 : kExtendedLockViolation);
    }
    // Another node may have appended between the open and the lock: the append point must
    // come from the size under the lock, or its record would be overwritten.
    if (const int info_error = host::file_info(result.fd, &result.info)) {
      host::close_file(result.fd);
      return refused_by_host(info_error);
    }
  }
  return result;
}

DosOpen dos_create(const std::string& path) {
  const int error = host::create_file(path);
  if (error == 0) return {};
  if (error == ENOSPC || error == EDQUOT)
    return refused(kDosAccessDenied, kExtendedNoDirectoryEntry);
  return refused_by_host(error);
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
DosOpen open_file_for(const HostLocation& where, Mode mode, bool shared) {
  if (where.dos_error == kDosPathNotFound) fail(kPathNotFound);
  host::FileAccess access = access_of(mode);
  int first_extended = kExtendedNone;  // of the refusal that lowered an append to write only
  for (;;) {
    DosOpen opened = where.dos_error == kDosAccessDenied
                         ? refused(kDosAccessDenied)
                         : dos_open(where.host_path, access, shared);
    if (opened.fd < 0 && opened.code == kDosFileNotFound && mode != Mode::reading) {
      const DosOpen created = dos_create(where.host_path);
      if (created.code == kDosAccessDenied) {
        fail(created.extended == kExtendedNoDirectoryEntry ? kTooManyFiles : kPathFileAccessError);
      }
      opened = created.code == 0 ? dos_open(where.host_path, access, shared) : created;
    }
    if (opened.fd >= 0) {
      // Appending reads the file's tail: a file that opens for writing only will not do.
      // When another program held the file at the first try and let it go before the second,
      // that collision is the cause, not the access.
      if (mode == Mode::appending && access == host::FileAccess::write_only &&
          !opened.info.character_device) {
        host::close_file(opened.fd);
        fail(failure_for_access_denied(first_extended));
      }
      return opened;
    }
    if (opened.code == kDosPathNotFound) fail(kPathNotFound);
    if (mode == Mode::reading) {
      if (opened.code == kDosAccessDenied) fail(failure_for_access_denied(opened.extended));
      fail(kFileNotFound);
    }
    if (opened.code == kDosAccessDenied) {
      if (mode == Mode::appending && access == host::FileAccess::read_write) {
        access = host::FileAccess::write_only;  // tried once
        first_extended = opened.extended;
        continue;
      }
      fail(failure_for_access_denied(opened.extended));
    }
    if (opened.code == kDosFileNotFound) fail(kFileNotFound);
    fail(mode == Mode::writing ? kTooManyFiles : kPathFileAccessError);
  }
}

std::unique_ptr<char[]> buffer_of(std::size_t size) {
  return std::unique_ptr<char[]>(new (std::nothrow) char[size]);
}

// Fails after closing a file that no channel holds yet.
[[noreturn]] void fail_closing(int fd, int failure) {
  host::close_file(fd);
  fail(failure);
}

std::unique_ptr<Channel> channel_on(const DosOpen& opened, Mode mode) {
  std::unique_ptr<Channel> channel(new (std::nothrow) Channel);
  if (!channel) fail_closing(opened.fd, kOutOfMemory);
  channel->mode = mode;
  channel->fd = opened.fd;
  channel->device = opened.info.character_device;
  channel->terminal = channel->device && host::is_terminal(opened.fd);
  if (mode == Mode::reading) {
    channel->in = buffer_of(kReadBlockSize);
    channel->source.reset(new (std::nothrow) FileSource(opened.fd, channel->device));
    if (channel->in && channel->source) {
      channel->reader.reset(new (std::nothrow) Reader(*channel->source, channel->in.get(),
                                                      kReadBlockSize, !channel->device));
    }
    if (!channel->reader) fail_closing(opened.fd, kOutOfMemory);
  } else {
    channel->out_capacity = channel->device ? kDeviceBufferSize : kTransferBufferSize;
    channel->out = buffer_of(channel->out_capacity);
    if (!channel->out) fail_closing(opened.fd, kOutOfMemory);
  }
  return channel;
}

// Reads the file's tail and places the writing position at its append point.
void seek_append_point(Channel& channel, std::uint64_t size) {
  const std::uint64_t tail_length = size < kAppendTailLength ? size : kAppendTailLength;
  char tail[kAppendTailLength];
  std::size_t have = 0;
  int error = host::seek_file(channel.fd, size - tail_length);
  while (error == 0 && have < tail_length) {
    std::size_t got = 0;
    error = host::read_file(channel.fd, tail + have, tail_length - have, &got);
    if (got == 0) break;
    have += got;
  }
  const AppendPlan plan = plan_append(size - tail_length + have, std::string_view(tail, have));
  if (error == 0) error = host::seek_file(channel.fd, plan.offset);
  if (error != 0) fail_closing(channel.fd, failure_for_transfer_error(error, false));
  const std::uint64_t tail_start = size - tail_length;
  channel.undoable = true;
  channel.size_before = tail_start + have;
  channel.append_point = plan.offset;
  channel.overwritten.assign(tail + (plan.offset - tail_start), tail + have);
  for (const char byte : plan.line_end) channel.out[channel.out_used++] = byte;
}

// --- writing ---------------------------------------------------------------------------

bool acts_on_terminal(unsigned char byte) {
  if (byte == 7 || byte == 9 || byte == kLineFeed || byte == kCarriageReturn) return false;
  return byte < 32 || byte == 127 || (byte >= 0x80 && byte <= 0x9F);
}

// An append that the file took only in part is taken back whole, so that no torn line stays for
// the next run to read or to join; the channel's lock kept other writers out meanwhile.
void undo_append(const Channel& channel) {
  if (!channel.undoable) return;
  host::truncate_file(channel.fd, channel.size_before);
  if (host::seek_file(channel.fd, channel.append_point) != 0) return;
  std::size_t taken = 0;
  host::write_file(channel.fd, channel.overwritten.data(), channel.overwritten.size(), &taken);
}

// Closes the channel at once; the rest of the buffer is lost. A writing channel keeps what the
// file took, an appending one gives it back.
[[noreturn]] void fail_and_drop(int number, int failure) {
  std::unique_ptr<Channel> channel = std::move(g_channels[number]);
  undo_append(*channel);
  host::close_file(channel->fd);
  fail(failure);
}

void hand_over(int number, Channel& channel) {
  if (channel.mode == Mode::writing && !channel.handed_over && !channel.device) {
    if (const int error = host::truncate_file(channel.fd, 0)) {
      fail_and_drop(number, failure_for_transfer_error(error, false));
    }
  }
  channel.handed_over = true;
  std::size_t taken = 0;
  const int error = host::write_file(channel.fd, channel.out.get(), channel.out_used, &taken);
  if (error != 0) fail_and_drop(number, failure_for_transfer_error(error, channel.device));
  channel.out_used = 0;
}

void put_byte(int number, Channel& channel, char byte) {
  const auto code = static_cast<unsigned char>(byte);
  if (channel.device && byte == kEndOfData) return;
  if (channel.out_used == channel.out_capacity) hand_over(number, channel);
  channel.out[channel.out_used++] =
      channel.terminal && acts_on_terminal(code) ? kShownInstead : byte;
  // The column follows the bytes as the door wrote them.
  if (byte == kCarriageReturn) {
    channel.column = 0;
  } else if (code >= 32) {
    ++channel.column;  // eight bits: wraps from 255 to 0
  }
}

void put_text(int number, Channel& channel, std::string_view text) {
  for (char byte : text) put_byte(number, channel, byte);
}

void put_line_end(int number, Channel& channel) {
  put_byte(number, channel, kCarriageReturn);
  put_byte(number, channel, kLineFeed);
  if (channel.device && channel.out_used > 0) hand_over(number, channel);
}

}  // namespace

// --- the channel operations ------------------------------------------------------------

[[gnu::noinline]] void open_channel(std::string_view name, int number, Mode mode, bool shared) {
  TEXTIO_CALL_SITE;
  if (!valid_number(number)) fail(kBadFileNameOrNumber);
  if (g_channels[number]) fail(kFileAlreadyOpen);

  DriveState drives;
  std::string working_directory;
  if (host::current_directory(&working_directory) == 0) {
    drives.current_directory = working_directory;
  }
  const ResolvedName resolved = resolve_name(name, drives);
  const HostLocation where = locate_on_host(resolved);
  const DosOpen opened = open_file_for(where, mode, shared);
  std::unique_ptr<Channel> channel = channel_on(opened, mode);
  if (mode == Mode::appending && !channel->device) seek_append_point(*channel, opened.info.size);
  g_channels[number] = std::move(channel);
}

[[gnu::noinline]] void close_channel(int number) {
  TEXTIO_CALL_SITE;
  if (!valid_number(number) || !g_channels[number]) return;
  std::unique_ptr<Channel> channel = std::move(g_channels[number]);
  int failure = 0;
  if (channel->mode != Mode::reading) {
    if (channel->mode == Mode::writing && !channel->handed_over && !channel->device) {
      if (const int error = host::truncate_file(channel->fd, 0)) {
        failure = failure_for_transfer_error(error, false);
      }
    }
    std::size_t taken = 0;
    if (failure == 0 && channel->out_used > 0) {
      const int error =
          host::write_file(channel->fd, channel->out.get(), channel->out_used, &taken);
      if (error != 0) {
        failure = failure_for_transfer_error(error, channel->device);
        undo_append(*channel);
      }
    }
  }
  const int error = host::close_file(channel->fd);
  if (failure == 0 && error != 0) failure = failure_for_transfer_error(error, channel->device);
  if (failure != 0) fail(failure);
}

void close_all_channels() {
  for (int number = kFirstChannel; number <= kLastChannel; ++number) {
    // The run is ending: a failure here has nowhere left to go.
    try {
      close_channel(number);
    } catch (const Failure&) {
    }
  }
}

[[gnu::noinline]] bool at_end_of_data(int number) {
  TEXTIO_CALL_SITE;
  return open_channel_numbered(number, false).reader->at_end();
}

[[gnu::noinline]] void write_text(int number, std::string_view text) {
  TEXTIO_CALL_SITE;
  put_text(number, open_channel_numbered(number, true), text);
}

[[gnu::noinline]] void write_text_and_end_line(int number, std::string_view text) {
  TEXTIO_CALL_SITE;
  Channel& channel = open_channel_numbered(number, true);
  put_text(number, channel, text);
  put_line_end(number, channel);
}

[[gnu::noinline]] void pad_to_column(int number, int column) {
  TEXTIO_CALL_SITE;
  Channel& channel = open_channel_numbered(number, true);
  const int target = column < 1 ? 0 : (column - 1) % kLineWidth;
  if (target < channel.column) {
    put_line_end(number, channel);
  }
  for (int blanks = target - channel.column; blanks > 0; --blanks) {
    put_byte(number, channel, kBlank);
  }
}

[[gnu::noinline]] std::string read_line(int number) {
  TEXTIO_CALL_SITE;
  std::string line;
  open_channel_numbered(number, false).reader->read_line(line);
  return line;
}

[[gnu::noinline]] void read_line_into(int number, std::string& line) {
  TEXTIO_CALL_SITE;
  open_channel_numbered(number, false).reader->read_line(line);
}

[[gnu::noinline]] std::string_view read_line_view(int number, std::string& scratch) {
  TEXTIO_CALL_SITE;
  return open_channel_numbered(number, false).reader->read_line_view(scratch);
}

[[gnu::noinline]] std::string read_field(int number) {
  TEXTIO_CALL_SITE;
  std::string field;
  open_channel_numbered(number, false).reader->read_field(field);
  return field;
}

}  // namespace textio
