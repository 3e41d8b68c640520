/*
 * Keeps a whole file system, its holds and its open handles in maps, and answers host calls from
 * them. The counted calls go through count_call before they change a node, so a sweep can refuse
 * or stop a run at a chosen number. An open handle stores a path and a position rather than a
 * node, so reads and writes look the node up again each time. Time is a plain number that moves
 * only when the program sleeps, and timed holds run out against it.
 */
#include "tests/support/memory_host.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace twincatch_test {
namespace {

namespace host = textio::host;

constexpr std::string_view kNullDevice = "/dev/null";
constexpr std::string_view kConsoleDevice = "/dev/console";

// Devices are matched by exact path and need no node, so callers test for them before they look in
// nodes_.
bool is_device(std::string_view path) { return path == kNullDevice || path == kConsoleDevice; }

// Gives "/bbs" for "/bbs/door.cfg" and "/" for "/door.cfg", where the cut at 0 must keep the
// slash. A path without a slash gives "", which callers then look up like any other folder.
std::string parent_of(std::string_view path) {
  const std::size_t cut = path.find_last_of('/');
  if (cut == std::string_view::npos) return "";
  return std::string(path.substr(0, cut == 0 ? 1 : cut));
}

}  // namespace

MemoryHost::MemoryHost() {
  // The root has to exist from the start: create_file("/a") looks up "/" as the parent and would
  // answer kPathNotFound without it.
  nodes_["/"].folder = true;
  nodes_["/dev"].folder = true;
}

// --- set-up and findings -----------------------------------------------------------------

void MemoryHost::add_folder(std::string_view path) {
  std::string so_far;
  // Starting at 1 skips the leading slash. For "/bbs/sub" the first round marks "/bbs" and the
  // second "/bbs/sub"; then `from` is 9, past the size of 8, and the loop ends.
  for (std::size_t from = 1; from <= path.size();) {
    std::size_t end = path.find('/', from);
    if (end == std::string_view::npos) end = path.size();
    so_far += "/" + std::string(path.substr(from, end - from));
    nodes_[so_far].folder = true;
    from = end + 1;
  }
}

void MemoryHost::add_file(std::string_view path, std::string_view bytes) {
  add_folder(parent_of(path));
  // Only the kind and the bytes are set, so a file that was already there keeps its read-only and
  // unreadable marks.
  Node& node = nodes_[std::string(path)];
  node.folder = false;
  node.bytes = bytes;
}

void MemoryHost::remove(std::string_view path) {
  // Looked up first because std::map::erase takes a std::string key, to which a string_view does
  // not convert by itself.
  const auto found = nodes_.find(path);
  if (found != nodes_.end()) nodes_.erase(found);
}

bool MemoryHost::has_file(std::string_view path) const {
  const Node* node = find(path);
  return node != nullptr && !node->folder;
}

std::string MemoryHost::file(std::string_view path) const {
  const Node* node = find(path);
  if (node == nullptr || node->folder) {
    ADD_FAILURE() << "the memory host has no file " << path;
    return "";
  }
  return node->bytes;
}

std::map<std::string, std::string> MemoryHost::files_under(std::string_view folder) const {
  std::map<std::string, std::string> files;
  // The closing slash keeps "/bbs2/file" out of the files under "/bbs".
  const std::string prefix = std::string(folder) + "/";
  for (const auto& [path, node] : nodes_) {
    if (!node.folder && path.compare(0, prefix.size(), prefix) == 0) {
      files[path.substr(prefix.size())] = node.bytes;
    }
  }
  return files;
}

void MemoryHost::make_unreadable(std::string_view path) {
  Node* node = find(path);
  // A failed ASSERT_NE returns from this function, so the null node below it is never followed.
  ASSERT_NE(node, nullptr) << path;
  node->unreadable = true;
}

void MemoryHost::make_read_only(std::string_view path) {
  Node* node = find(path);
  ASSERT_NE(node, nullptr) << path;
  node->read_only = true;
}

void MemoryHost::set_current_folder(std::string_view path) {
  add_folder(path);
  current_folder_ = path;
}

// The end is stored as a clock reading: with the clock at 500, a hold for 200 ends at 700. A
// length of 0 stays 0, which collision takes as no end. A second hold on the same path replaces
// the first.
void MemoryHost::hold(std::string_view path, bool writes, std::uint64_t for_milliseconds,
                      Error refusal) {
  holds_[std::string(path)] =
      Hold{writes, for_milliseconds == 0 ? 0 : now_ + for_milliseconds, refusal};
}

void MemoryHost::release(std::string_view path) {
  const auto found = holds_.find(path);
  if (found != holds_.end()) holds_.erase(found);
}

// The limit is kept as a total: with 300 bytes held now and 100 allowed, it is 400. Space freed
// later by removing or shortening files can therefore be used again.
void MemoryHost::fill_disk_after(std::uint64_t bytes) { disk_capacity_ = used_bytes() + bytes; }

void MemoryHost::refuse_call(std::uint64_t call, Error error) { refusals_[call] = error; }

void MemoryHost::stop_at_call(std::uint64_t call) { stop_at_ = call; }

// --- inside ------------------------------------------------------------------------------

host::Error MemoryHost::count_call() {
  if (stopped_) return host::kGeneralFailure;
  ++calls_;
  if (stop_at_ && calls_ == *stop_at_) {
    // Set before the throw, so that clean-up calls made while the exception unwinds change no
    // files.
    stopped_ = true;
    throw HostStopped{calls_};
  }
  const auto refusal = refusals_.find(calls_);
  return refusal == refusals_.end() ? host::kSuccess : refusal->second;
}

MemoryHost::Node* MemoryHost::find(std::string_view path) {
  const auto found = nodes_.find(path);
  return found == nodes_.end() ? nullptr : &found->second;
}

const MemoryHost::Node* MemoryHost::find(std::string_view path) const {
  const auto found = nodes_.find(path);
  return found == nodes_.end() ? nullptr : &found->second;
}

std::uint64_t MemoryHost::used_bytes() const {
  std::uint64_t used = 0;
  for (const auto& [path, node] : nodes_) used += node.bytes.size();
  return used;
}

// What another program's hold on `path` does to an open of it with DOS's compatibility sharing:
// a reader keeps writers out, a writer everybody.
std::optional<host::Error> MemoryHost::collision(const std::string& path, bool writes) {
  const auto found = holds_.find(path);
  if (found == holds_.end()) return std::nullopt;
  const Hold& hold = found->second;
  // Holds that have run out are dropped here, when next asked about, not when the clock moves. One
  // ending at 700 still collides at 699 and is gone at 700.
  if (hold.until != 0 && now_ >= hold.until) {
    holds_.erase(found);
    return std::nullopt;
  }
  if (hold.writes || writes) return hold.refusal;
  return std::nullopt;
}

// --- files -------------------------------------------------------------------------------

host::Error MemoryHost::open_file(const std::string& path, host::FileAccess access,
                                  host::Sharing sharing, host::OpenFile* file) {
  if (const Error refused = count_call()) return refused;
  const bool reads = access != host::FileAccess::write_only;
  const bool writes = access != host::FileAccess::read_only;
  OpenHandle open{path, is_device(path), reads, writes, 0};
  if (!open.device) {
    const Node* node = find(path);
    if (node == nullptr) {
      // A missing file in a folder that exists and a missing folder get different errors, as in
      // create_file.
      const Node* folder = find(parent_of(path));
      return folder != nullptr && folder->folder ? host::kFileNotFound : host::kPathNotFound;
    }
    if (node->folder || node->unreadable || (writes && node->read_only)) {
      return host::kAccessDenied;
    }
    // Holds are looked at for compatibility sharing only; an open with another sharing mode goes
    // past them.
    if (sharing == host::Sharing::compatibility) {
      if (const std::optional<Error> refusal = collision(path, writes)) return *refusal;
    }
    file->size = node->bytes.size();
  }
  // Numbers start at 100 and are not reused, which keeps them apart from the standard streams 0 to
  // 2 and makes a closed handle unknown rather than another file's.
  const std::intptr_t number = next_handle_++;
  handles_[number] = open;
  file->handle = static_cast<Handle>(number);
  file->character_device = open.device;
  file->terminal = false;
  return host::kSuccess;
}

host::Error MemoryHost::create_file(const std::string& path) {
  if (const Error refused = count_call()) return refused;
  // An existing path is a success and keeps its bytes; nothing is emptied. This comes before the
  // folder's read-only check, which matters only for a new file.
  if (find(path) != nullptr || is_device(path)) return host::kSuccess;
  const Node* folder = find(parent_of(path));
  if (folder == nullptr || !folder->folder) return host::kPathNotFound;
  if (folder->read_only) return host::kAccessDenied;
  nodes_[path] = Node{};
  return host::kSuccess;
}

// Answers from the marks alone and changes nothing; holds are not asked about. For a file that
// does not exist yet, its folder decides.
host::Error MemoryHost::write_access(const std::string& path) {
  if (const Error refused = count_call()) return refused;
  if (is_device(path)) return host::kSuccess;
  if (const Node* node = find(path)) {
    return node->folder || node->read_only || node->unreadable ? host::kAccessDenied
                                                               : host::kSuccess;
  }
  const Node* folder = find(parent_of(path));
  if (folder == nullptr || !folder->folder) return host::kPathNotFound;
  return folder->read_only ? host::kAccessDenied : host::kSuccess;
}

host::Error MemoryHost::read_file(Handle handle, char* buffer, std::size_t capacity,
                                  std::size_t* got) {
  *got = 0;
  if (const Error refused = count_call()) return refused;
  const auto found = handles_.find(static_cast<std::intptr_t>(handle));
  if (found == handles_.end()) return host::kInvalidFunction;
  OpenHandle& open = found->second;
  if (!open.reads) return host::kAccessDenied;
  if (open.device) return host::kSuccess;
  const std::string& bytes = nodes_[open.path].bytes;
  // The end of the file is a success with *got at 0, as is a read from a device. With 10 bytes, a
  // position of 8 and a capacity of 4, the read gives 2.
  if (open.position >= bytes.size()) return host::kSuccess;
  *got = std::min<std::size_t>(capacity, bytes.size() - open.position);
  std::copy_n(bytes.data() + open.position, *got, buffer);
  open.position += *got;
  return host::kSuccess;
}

host::Error MemoryHost::write_file(Handle handle, const char* bytes, std::size_t count,
                                   std::size_t* taken) {
  *taken = 0;
  if (const Error refused = count_call()) return refused;
  const auto found = handles_.find(static_cast<std::intptr_t>(handle));
  if (found == handles_.end()) return host::kInvalidFunction;
  OpenHandle& open = found->second;
  if (!open.writes) return host::kAccessDenied;
  if (open.device) {
    // Console output joins the standard output bytes; writes to the null device are dropped but
    // reported as taken in full.
    if (open.path == kConsoleDevice) streams_[1].append(bytes, count);
    *taken = count;
    return host::kSuccess;
  }
  std::string& content = nodes_[open.path].bytes;
  std::size_t fits = count;
  if (disk_capacity_) {
    const std::uint64_t used = used_bytes();
    const std::uint64_t room = *disk_capacity_ > used ? *disk_capacity_ - used : 0;
    // Bytes written over existing ones cost no space. With a capacity of 100, 95 used, a file of
    // 10 bytes and a position of 6, a write of 12 has 4 over old bytes and room for 5 more, so 9
    // fit and the disk is exactly full.
    const std::uint64_t over = open.position < content.size() ? content.size() - open.position : 0;
    fits = static_cast<std::size_t>(std::min<std::uint64_t>(count, over + room));
  }
  if (file_size_limit_) {
    const std::uint64_t limit = *file_size_limit_;
    // The file limit counts from the position and can only lower what the disk allowed: a limit of
    // 12 at position 6 cuts those 9 bytes to 6.
    const std::uint64_t room = open.position < limit ? limit - open.position : 0;
    fits = static_cast<std::size_t>(std::min<std::uint64_t>(fits, room));
  }
  // Only ever grows the file, so a write in the middle keeps the tail. After a seek beyond the
  // end, the gap is filled with zero bytes.
  if (open.position + fits > content.size()) {
    content.resize(static_cast<std::size_t>(open.position + fits));
  }
  std::copy_n(bytes, fits, content.begin() + static_cast<std::ptrdiff_t>(open.position));
  open.position += fits;
  *taken = fits;
  // What fitted stays written and the position has moved past it, so the caller must read *taken
  // even when the result is kDiskFull.
  return fits == count ? host::kSuccess : host::kDiskFull;
}

host::Error MemoryHost::seek_file(Handle handle, std::uint64_t offset) {
  if (const Error refused = count_call()) return refused;
  const auto found = handles_.find(static_cast<std::intptr_t>(handle));
  if (found == handles_.end()) return host::kInvalidFunction;
  // Any offset is accepted, also one past the end: a read there gives nothing.
  found->second.position = offset;
  return host::kSuccess;
}

host::Error MemoryHost::truncate_file(Handle handle, std::uint64_t length) {
  if (const Error refused = count_call()) return refused;
  const auto found = handles_.find(static_cast<std::intptr_t>(handle));
  if (found == handles_.end()) return host::kInvalidFunction;
  const OpenHandle& open = found->second;
  if (!open.writes) return host::kAccessDenied;
  // Shortens the file or lengthens it with zero bytes; the handle's position stays where it was.
  if (!open.device) nodes_[open.path].bytes.resize(static_cast<std::size_t>(length));
  return host::kSuccess;
}

host::Error MemoryHost::close_file(Handle handle) {
  // A chosen refusal is returned, yet the handle is gone all the same. After a stop the handles
  // are left as they were.
  const Error refused = count_call();
  if (stopped_) return refused;
  handles_.erase(static_cast<std::intptr_t>(handle));
  return refused;
}

host::Error MemoryHost::create_replacement(const std::string& path, std::string* replacement,
                                           host::OpenFile* file) {
  if (const Error refused = count_call()) return refused;
  const Node* node = find(path);
  if (node == nullptr || node->folder) return host::kFileNotFound;
  const std::string folder = parent_of(path);
  if (find(folder)->read_only) return host::kAccessDenied;
  std::string name;
  // For "/bbs/door.cfg" the first name is "/bbs/.door.cfg.twincatch-1". The counter runs on over
  // the host's life, and names already present are passed over.
  do {
    name = path_in(folder, "." + path.substr(path.find_last_of('/') + 1) + ".twincatch-" +
                               std::to_string(++replacements_made_));
  } while (find(name) != nullptr);  // made anew, as an exclusive create is
  Node made;
  // The new file takes over the read-only mark, so it survives the replacement. Writing still
  // works, because write_file asks the handle and not the node.
  made.read_only = node->read_only;
  nodes_[name] = made;
  const std::intptr_t number = next_handle_++;
  handles_[number] = OpenHandle{name, false, false, true, 0};
  *file = host::OpenFile{};
  file->handle = static_cast<Handle>(number);
  *replacement = name;
  return host::kSuccess;
}

host::Error MemoryHost::replace_file(const std::string& replacement, const std::string& path) {
  if (const Error refused = count_call()) return refused;
  Node* made = find(replacement);
  if (made == nullptr) return host::kFileNotFound;
  // Asked as a writer, so a reader's hold refuses too. Both files are then still in place, and the
  // call can be tried again.
  if (const std::optional<Error> refusal = collision(path, true)) return *refusal;
  // Inserting into a std::map leaves pointers to other nodes valid, so `made` can be copied even
  // when `path` is new. The erase has to come after the copy.
  nodes_[path] = *made;
  nodes_.erase(replacement);
  return host::kSuccess;
}

host::Error MemoryHost::remove_file(const std::string& path) {
  if (const Error refused = count_call()) return refused;
  if (find(path) == nullptr) return host::kFileNotFound;
  nodes_.erase(path);
  return host::kSuccess;
}

// --- folders, drives, devices ----------------------------------------------------------------

std::optional<std::vector<std::string>> MemoryHost::current_folder(char drive) {
  // Another drive gives nullopt, while the root of C gives an empty list; "/bbs/sub" gives "bbs"
  // and "sub".
  if (drive != 'C') return std::nullopt;
  std::vector<std::string> components;
  std::size_t from = 1;
  while (from < current_folder_.size()) {
    std::size_t end = current_folder_.find('/', from);
    if (end == std::string::npos) end = current_folder_.size();
    components.push_back(current_folder_.substr(from, end - from));
    from = end + 1;
  }
  return components;
}

host::Error MemoryHost::drive_root(char drive, std::string* root) {
  if (const Error refused = count_call()) return refused;
  if (drive != 'C') return host::kPathNotFound;
  *root = "/";
  return host::kSuccess;
}

std::string MemoryHost::path_in(const std::string& folder, std::string_view entry) {
  std::string path = folder;
  // Keeps the root from doubling its slash: "/" and "dev" make "/dev".
  if (path.empty() || path.back() != '/') path += '/';
  path += entry;
  return path;
}

std::string MemoryHost::folder_of_path(std::string_view path) { return parent_of(path); }

bool MemoryHost::path_exists(const std::string& path) {
  return is_device(path) || find(path) != nullptr;
}

host::Error MemoryHost::list_folder(const std::string& folder, std::vector<std::string>* names) {
  names->clear();
  if (const Error refused = count_call()) return refused;
  const Node* node = find(folder);
  if (node == nullptr || !node->folder) return host::kPathNotFound;
  names->push_back(".");
  names->push_back("..");
  const std::string prefix = folder == "/" ? "/" : folder + "/";
  // The map is sorted, so the paths with this prefix stand together and the first one without it
  // ends the walk.
  for (auto it = nodes_.lower_bound(prefix); it != nodes_.end(); ++it) {
    const std::string& path = it->first;
    if (path.compare(0, prefix.size(), prefix) != 0) break;
    const std::string_view rest = std::string_view(path).substr(prefix.size());
    // An empty rest is the root's own node, met when listing "/". A slash in the rest means
    // something deeper: under "/bbs", "sub" is listed and "sub/file" is not.
    if (!rest.empty() && rest.find('/') == std::string_view::npos) names->emplace_back(rest);
  }
  return host::kSuccess;
}

std::string MemoryHost::device_path(host::Device device) {
  return std::string(device == host::Device::null_device ? kNullDevice : kConsoleDevice);
}

// --- console and clock ---------------------------------------------------------------------

bool MemoryHost::write_bytes(Handle handle, std::string_view bytes) {
  if (stopped_) return false;
  const auto stream = static_cast<std::intptr_t>(handle);
  // Only the standard streams are taken here; handles from open_file are refused and go through
  // write_file.
  if (stream < 0 || stream > 2) return false;
  streams_[stream].append(bytes);
  return true;
}

void MemoryHost::sleep_milliseconds(int milliseconds) {
  // No real time passes. Moving the clock is what lets a caller that sleeps and tries again
  // outlast a timed hold.
  now_ += static_cast<std::uint64_t>(milliseconds);
  slept_ += static_cast<std::uint64_t>(milliseconds);
}

}  // namespace twincatch_test
