/*
 * Real opens and access checks decide which writing opens succeed, and the bytes written then
 * gather in memory by handle. kept_ holds the handles opened for writing, given_ the reading
 * handles whose bytes are replaced, and the file operations consult these maps before turning to
 * the real host. A close moves the gathered bytes to closed_, where they wait for
 * take_kept_writes.
 */
#include "textio/kept_writes_host.h"

#include <algorithm>
#include <utility>

namespace textio {

std::vector<KeptWritesHost::KeptWrite> KeptWritesHost::take_kept_writes() {
  // The exchange leaves closed_ empty, so each write is handed over once. A file still open is not
  // included until close_file moves it here.
  return std::exchange(closed_, {});
}

std::string KeptWritesHost::take_console_text() { return std::exchange(console_, {}); }

std::vector<std::string> KeptWritesHost::take_log_lines() { return std::exchange(log_, {}); }

void KeptWritesHost::read_as(std::string host_path, std::string bytes) {
  given_path_ = std::move(host_path);
  given_bytes_ = std::move(bytes);
}

host::Error KeptWritesHost::open_file(const std::string& path, host::FileAccess access,
                                      host::Sharing sharing, host::OpenFile* file) {
  if (access == host::FileAccess::read_only) {
    const host::Error error = target().open_file(path, access, sharing, file);
    // The bytes are copied at the open, so a later read_as does not change what this handle reads.
    // The real handle stays open beneath it, and close_file still has to release it.
    if (error == host::kSuccess && !given_path_.empty() && path == given_path_ &&
        !file->character_device && !file->other_kind) {
      given_[file->handle] = Given{given_bytes_, 0};
      file->size = given_bytes_.size();
    }
    return error;
  }
  // Handles count down from -2, so each memory file gets its own. With real false, reads find no
  // bytes and close_file keeps the number from the real host, which did not issue it.
  const auto memory_file = [&](std::uint64_t size) {
    const auto handle = static_cast<host::Handle>(next_memory_handle_--);
    kept_[handle] = Kept{path, false, {}};
    *file = host::OpenFile{};
    file->handle = handle;
    file->size = size;
    return host::kSuccess;
  };
  // create_file only records the path, so this test must come before the real open, which looks on
  // the disk.
  if (made_.count(path) != 0) return memory_file(0);
  host::OpenFile reading;
  const host::Error error =
      target().open_file(path, host::FileAccess::read_only, sharing, &reading);
  if (error == host::kAccessDenied) {
    // No reading: a file that may be written all the same opens for writing only.
    const host::Error writing = target().write_access(path);
    if (writing != host::kSuccess) return writing;
    return access == host::FileAccess::write_only ? memory_file(0) : host::kAccessDenied;
  }
  if (error != host::kSuccess) return error;
  if (!reading.character_device && !reading.other_kind) {
    // Devices skip this check. On a refusal the reading handle is closed here because *file is not
    // set yet, so the caller could not close it.
    if (const host::Error writing = target().write_access(path)) {
      target().close_file(reading.handle);
      return writing;
    }
  }
  *file = reading;
  kept_[reading.handle] = Kept{path, true, {}};
  return host::kSuccess;
}

host::Error KeptWritesHost::create_file(const std::string& path) {
  const host::Error error = target().write_access(path);
  if (error == host::kSuccess) made_.insert(path);
  return error;
}

host::Error KeptWritesHost::read_file(host::Handle handle, char* buffer, std::size_t capacity,
                                      std::size_t* got) {
  if (const auto given = given_.find(handle); given != given_.end()) {
    // With 10 bytes, at = 8 and a capacity of 16, *got is min(16, 10 - 8) = 2 and at becomes 10;
    // the next read gets 0.
    Given& file = given->second;
    *got = std::min(capacity, file.bytes.size() - std::min(file.at, file.bytes.size()));
    std::copy_n(file.bytes.data() + file.at, *got, buffer);
    file.at += *got;
    return host::kSuccess;
  }
  const auto found = kept_.find(handle);
  if (found != kept_.end() && !found->second.real) {
    *got = 0;
    return host::kSuccess;
  }
  return target().read_file(handle, buffer, capacity, got);
}

host::Error KeptWritesHost::write_file(host::Handle handle, const char* bytes, std::size_t count,
                                       std::size_t* taken) {
  const auto found = kept_.find(handle);
  if (found == kept_.end()) return target().write_file(handle, bytes, count, taken);
  found->second.bytes.append(bytes, count);
  *taken = count;
  return host::kSuccess;
}

host::Error KeptWritesHost::seek_file(host::Handle handle, std::uint64_t offset) {
  if (const auto given = given_.find(handle); given != given_.end()) {
    given->second.at =
        static_cast<std::size_t>(std::min<std::uint64_t>(offset, given->second.bytes.size()));
    return host::kSuccess;
  }
  const auto found = kept_.find(handle);
  // A memory file has no position to move. For a real handle only the reading position moves:
  // write_file appends to the kept bytes wherever the seek went.
  if (found != kept_.end() && !found->second.real) return host::kSuccess;
  return target().seek_file(handle, offset);
}

host::Error KeptWritesHost::truncate_file(host::Handle handle, std::uint64_t length) {
  const auto found = kept_.find(handle);
  if (found == kept_.end()) return target().truncate_file(handle, length);
  std::string& bytes = found->second.bytes;
  if (length < bytes.size()) bytes.resize(static_cast<std::size_t>(length));
  return host::kSuccess;
}

host::Error KeptWritesHost::close_file(host::Handle handle) {
  // Dropped before the real close, since the host may issue the same number again and the next
  // file must not read these bytes.
  given_.erase(handle);
  const auto found = kept_.find(handle);
  if (found == kept_.end()) return target().close_file(handle);
  // Moved out first because the erase destroys the entry. A file closed with nothing written still
  // adds an entry, with empty bytes.
  Kept kept = std::move(found->second);
  kept_.erase(found);
  closed_.push_back({kept.host_path, std::move(kept.bytes)});
  return kept.real ? target().close_file(handle) : host::kSuccess;
}

// The console is kept as redirected text.
bool KeptWritesHost::is_terminal(host::Handle handle) {
  return handle != standard_output() && handle != standard_error() && target().is_terminal(handle);
}

bool KeptWritesHost::write_bytes(host::Handle handle, std::string_view bytes) {
  console_.append(bytes);
  (void)handle;
  return true;
}

void KeptWritesHost::write_system_log(host::SystemLogPriority, std::string_view message) {
  log_.emplace_back(message);
}

}  // namespace textio
