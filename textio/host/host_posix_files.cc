// Files, folders, drives and devices on POSIX hosts: the file system seen as the one DOS drive
// C:, whose root is "/" and whose current folder is the working directory.

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "textio/host/host.h"
#include "textio/host/host_posix_errors.h"
#include "textio/host/host_posix_internal.h"

namespace textio::host {
namespace {

using posix::fd_of;
using posix::last_error;
using posix::on_smb_mount;

constexpr char kOnlyDrive = 'C';
constexpr char kSeparator = '/';

// Closes a file that the caller never gets, keeping the refusal that made it give up.
Error refuse_closing(int fd, Error error) {
  ::close(fd);
  return error;
}

bool writable_by_someone(const struct stat& st) {
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

bool is_lock_conflict(int error) {
  // An SMB client refuses with EACCES where the others say EWOULDBLOCK.
  return error == EWOULDBLOCK || error == EAGAIN || error == EACCES;
}

// DOS's file sharing, seen by the doors on other nodes: locks taken without waiting, shared
// while reading, exclusive while writing. The flock keeps out every program that locks the file
// as the door always has; the record lock of the open file (an OFD lock, which a flock does not
// see) keeps out what a file server does for its clients: the NFS server turns its clients'
// locks into record locks on its own file, so a door on the server's local path meets them.
Error take_sharing_lock(int fd, bool writes, bool regular_file) {
  int result;
  do result = ::flock(fd, (writes ? LOCK_EX : LOCK_SH) | LOCK_NB);
  while (result < 0 && errno == EINTR);
  if (result != 0) return is_lock_conflict(errno) ? kSharingViolation : kLockViolation;
  // An SMB client turns a flock into the server's byte-range lock on the whole file, which is
  // what a record lock would be, and refuses a second lock of the same file as a conflict.
  if (!regular_file || on_smb_mount(fd)) return kSuccess;
  struct flock whole {};
  whole.l_type = writes ? F_WRLCK : F_RDLCK;
  whole.l_whence = SEEK_SET;  // from 0 to the end of the file, however far it grows
  do result = ::fcntl(fd, F_OFD_SETLK, &whole);
  while (result < 0 && errno == EINTR);
  if (result != 0) return is_lock_conflict(errno) ? kSharingViolation : kLockViolation;
  return kSuccess;
}

// The file's size as its server holds it: after the lock, fstat may be answered from
// attributes that an SMB client keeps for up to a second (actimeo), while a seek to the end
// makes NFS and SMB clients ask the server. The position is put back at the start.
Error size_at_server(int fd, std::uint64_t* size) {
  const off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0 || ::lseek(fd, 0, SEEK_SET) < 0) return last_error();
  *size = static_cast<std::uint64_t>(end);
  return kSuccess;
}

int open_flags(FileAccess access) {
  // Without O_NONBLOCK, the open of a FIFO would wait for its other end; it is taken off again
  // once the file is known to be a disk file or a device.
  const int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (access) {
    case FileAccess::read_only:
      return flags | O_RDONLY;
    case FileAccess::write_only:
      return flags | O_WRONLY;
    case FileAccess::read_write:
      return flags | O_RDWR;
  }
  return flags | O_RDONLY;
}

// What open_file does once the file is open as `fd` (`st` its fstat): the refusals of DOS and
// the sharing. On a refusal the file is closed.
Error share(int fd, const struct stat& st, FileAccess access, Sharing sharing, OpenFile* file) {
  const bool writes = access != FileAccess::read_only;
  const bool device = S_ISCHR(st.st_mode);
  // DOS refuses a folder as a file, and a read-only file to a writer even when POSIX would let
  // a privileged user through.
  if (S_ISDIR(st.st_mode)) return refuse_closing(fd, kAccessDenied);
  if (!device && !S_ISREG(st.st_mode)) {
    file->handle = static_cast<Handle>(fd);
    file->other_kind = true;
    return kSuccess;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) {
    return refuse_closing(fd, last_error());
  }
  if (writes && !device && !writable_by_someone(st)) return refuse_closing(fd, kAccessDenied);
  std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  if (sharing == Sharing::compatibility && !device) {
    const bool regular = S_ISREG(st.st_mode);
    if (const Error error = take_sharing_lock(fd, writes, regular))
      return refuse_closing(fd, error);
    // Another node may have appended between the open and the lock: the size must be the one
    // under the lock, or the append point would overwrite its record.
    if (regular) {
      if (const Error error = size_at_server(fd, &size)) return refuse_closing(fd, error);
    }
  }
  file->handle = static_cast<Handle>(fd);
  file->character_device = device;
  file->terminal = device && ::isatty(fd) == 1;
  file->size = size;
  return kSuccess;
}

bool same_file(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The open itself. A lease another program holds on a disk file (an NFS server's delegation to
// a client, held on the server's own file) makes the non-blocking open fail with EWOULDBLOCK
// instead of waiting for the lease to be given back; a FIFO never answers so, so a disk file
// found so is opened again, waiting as any open does.
int open_named(const std::string& path, FileAccess access) {
  int fd;
  do fd = ::open(path.c_str(), open_flags(access));
  while (fd < 0 && errno == EINTR);
  if (fd >= 0 || (errno != EWOULDBLOCK && errno != EAGAIN)) return fd;
  const int refusal = errno;
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) {
    errno = refusal;
    return fd;
  }
  do fd = ::open(path.c_str(), open_flags(access) & ~O_NONBLOCK);
  while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

// --- files -----------------------------------------------------------------------------

Error open_file(const std::string& path, FileAccess access, Sharing sharing, OpenFile* file) {
  // On an SMB share, this machine's turn with the file comes before its open (host_posix_turns.cc).
  struct stat named {};
  int turn = -1;
  const bool takes_turns = sharing == Sharing::compatibility;
  if (takes_turns && ::stat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
      on_smb_mount(path)) {
    if (const Error error = posix::take_turn(named, &turn)) return error;
  }
  const int fd = open_named(path, access);
  struct stat opened {};
  Error error = fd < 0 ? last_error() : kSuccess;
  if (fd >= 0 && ::fstat(fd, &opened) != 0) error = refuse_closing(fd, last_error());
  if (error == kSuccess && takes_turns && S_ISREG(opened.st_mode) &&
      !(turn >= 0 && same_file(named, opened)) && on_smb_mount(fd)) {
    // Made or replaced after the look, the file was opened out of its turn: it is closed in its
    // turn, then opened again.
    posix::close_in_turn(fd, opened);
    error = kSharingViolation;
  }
  if (error == kSuccess) error = share(fd, opened, access, sharing, file);
  if (turn >= 0) {
    if (error == kSuccess) {
      posix::keep_turn(fd, turn);
    } else {
      ::close(turn);  // after the file, which share() has closed
    }
  }
  return error;
}

Error create_file(const std::string& path) {
  int fd;
  do fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return last_error();
  return ::close(fd) == 0 ? kSuccess : last_error();
}

Error write_access(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return kAccessDenied;
    if (!S_ISCHR(st.st_mode) && !writable_by_someone(st)) return kAccessDenied;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? kSuccess : last_error();
  }
  if (errno != ENOENT) return last_error();
  const std::size_t separator = path.find_last_of(kSeparator);
  const std::string folder = separator == std::string::npos ? "."
                             : separator == 0               ? std::string(1, kSeparator)
                                                            : path.substr(0, separator);
  // Creating an entry takes writing the folder and passing through it.
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return kSuccess;
  return last_error();
}

std::optional<std::string> other_owner(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || st.st_uid == ::geteuid()) return std::nullopt;
  const struct passwd* entry = ::getpwuid(st.st_uid);
  return entry != nullptr ? std::string(entry->pw_name) : std::to_string(st.st_uid);
}

std::optional<std::string> give_owner_of(const std::string& model, const std::string& path) {
  struct stat wanted {};
  struct stat now {};
  if (::stat(model.c_str(), &wanted) != 0 || ::stat(path.c_str(), &now) != 0) return std::nullopt;
  if (now.st_uid == wanted.st_uid && now.st_gid == wanted.st_gid) return std::nullopt;
  if (::chown(path.c_str(), wanted.st_uid, wanted.st_gid) == 0) return std::nullopt;
  const struct passwd* user = ::getpwuid(wanted.st_uid);
  const struct group* group = ::getgrgid(wanted.st_gid);
  return (user != nullptr ? std::string(user->pw_name) : std::to_string(wanted.st_uid)) + ":" +
         (group != nullptr ? std::string(group->gr_name) : std::to_string(wanted.st_gid));
}

Error read_file(Handle handle, char* buffer, std::size_t capacity, std::size_t* got) {
  ssize_t n;
  do n = ::read(fd_of(handle), buffer, capacity);
  while (n < 0 && errno == EINTR);
  if (n < 0) return last_error();
  *got = static_cast<std::size_t>(n);
  return kSuccess;
}

Error write_file(Handle handle, const char* bytes, std::size_t count, std::size_t* taken) {
  *taken = 0;
  while (*taken < count) {
    const ssize_t n = ::write(fd_of(handle), bytes + *taken, count - *taken);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (n == 0) return kDiskFull;
    *taken += static_cast<std::size_t>(n);
  }
  return kSuccess;
}

Error seek_file(Handle handle, std::uint64_t offset) {
  return ::lseek(fd_of(handle), static_cast<off_t>(offset), SEEK_SET) < 0 ? last_error() : kSuccess;
}

Error truncate_file(Handle handle, std::uint64_t length) {
  int result;
  do result = ::ftruncate(fd_of(handle), static_cast<off_t>(length));
  while (result < 0 && errno == EINTR);
  return result < 0 ? last_error() : kSuccess;
}

Error close_file(Handle handle) {
  // Linux frees the descriptor even when close reports an error: never close it twice.
  const int fd = fd_of(handle);
  const int result = ::close(fd);
  const int error = errno;
  // Only once the file is closed may another door of this machine open it.
  posix::end_turn_after_close(fd);
  return result == 0 || error == EINTR ? kSuccess : error_from_errno(error);
}

// --- replacing a file whole ------------------------------------------------------------

namespace {

// The file `path` leads to, through symbolic links, so that a link is kept and its target
// replaced.
Error target_of(const std::string& path, std::string* target) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return last_error();
  target->assign(resolved);
  std::free(resolved);
  return kSuccess;
}

// Removes a replacement that will not be used, keeping the refusal that made it give up.
Error refuse_removing(int fd, const std::string& path, Error error) {
  ::close(fd);
  ::unlink(path.c_str());
  return error;
}

}  // namespace

Error create_replacement(const std::string& path, std::string* replacement, OpenFile* file) {
  std::string target;
  if (const Error error = target_of(path, &target)) return error;
  struct stat old {};
  if (::stat(target.c_str(), &old) != 0) return last_error();
  // A file with other names would keep its old content under them; the users an access list
  // lets read the file would lose it with the file.
  if (!S_ISREG(old.st_mode) || old.st_nlink != 1) return kInvalidFunction;
  if (::getxattr(target.c_str(), "system.posix_acl_access", nullptr, 0) >= 0) {
    return kInvalidFunction;
  }
  const std::size_t cut = target.find_last_of(kSeparator);
  // A name with a dot before and two in it: hidden, and no DOS name reaches it.
  const std::string stem = target.substr(0, cut + 1) + "." + target.substr(cut + 1) +
                           ".twincatch-" + std::to_string(::getpid()) + "-";
  static unsigned made = 0;
  int fd = -1;
  std::string name;
  for (int tries = 0; fd < 0 && tries < 100; ++tries) {
    name = stem + std::to_string(++made);
    do fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno != EEXIST) return last_error();
  }
  if (fd < 0) return kCannotMake;
  // The owner first: giving a file away takes its set-id bits off.
  struct stat made_as {};
  if (::fstat(fd, &made_as) != 0) return refuse_removing(fd, name, last_error());
  if ((made_as.st_uid != old.st_uid || made_as.st_gid != old.st_gid) &&
      ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    return refuse_removing(fd, name, kInvalidFunction);
  }
  if (::fchmod(fd, old.st_mode & 07777) != 0) return refuse_removing(fd, name, last_error());
  *replacement = name;
  *file = OpenFile{};
  file->handle = static_cast<Handle>(fd);
  return kSuccess;
}

Error replace_file(const std::string& replacement, const std::string& path) {
  std::string target;
  if (const Error error = target_of(path, &target)) return error;
  if (::rename(replacement.c_str(), target.c_str()) != 0) {
    // A file server that keeps an open file in place (SMB) refuses as busy.
    return errno == EBUSY || errno == ETXTBSY ? kSharingViolation : last_error();
  }
  return kSuccess;
}

Error remove_file(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? kSuccess : last_error();
}

// --- folders, drives and devices -------------------------------------------------------

char current_drive() { return kOnlyDrive; }

std::optional<std::vector<std::string>> current_folder(char drive) {
  if (drive != kOnlyDrive) return std::nullopt;
  std::vector<char> buffer(PATH_MAX + 1);
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return std::nullopt;
  const std::string_view path(buffer.data());
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(kSeparator, start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) components.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

Error drive_root(char drive, std::string* root) {
  if (drive != kOnlyDrive) return kPathNotFound;
  root->assign(1, kSeparator);
  return kSuccess;
}

std::string path_in(const std::string& folder, std::string_view entry) {
  std::string path = folder;
  if (path.empty() || path.back() != kSeparator) path += kSeparator;
  path += entry;
  return path;
}

std::string folder_of_path(std::string_view path) {
  const std::size_t cut = path.find_last_of(kSeparator);
  if (cut == std::string_view::npos) return "";
  return std::string(path.substr(0, cut == 0 ? 1 : cut));
}

bool path_exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

Error list_folder(const std::string& folder, std::vector<std::string>* names) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return last_error();
  names->clear();
  errno = 0;
  while (const struct dirent* entry = ::readdir(dir)) {
    names->emplace_back(entry->d_name);
    errno = 0;
  }
  const int error = errno;
  ::closedir(dir);
  return error_from_errno(error);
}

std::string device_path(Device device) {
  switch (device) {
    case Device::null_device:
      return "/dev/null";
    case Device::console:
      return "/dev/tty";  // the controlling terminal
  }
  return "/dev/null";
}

}  // namespace textio::host
