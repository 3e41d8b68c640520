// Doors on one machine taking turns with a file on an SMB share.
//
// The Linux SMB client lets a new open of a file use the server handle of another open of the
// same file with the same flags, and the server's byte-range lock belongs to that handle: when
// either open is closed, or its lock refused, the client lets the other's lock go. A node on
// another machine then comes in while this one still reads or writes, and records are lost. So
// on an SMB share the doors of one machine never have one file open at the same time: each
// holds a local lock named after the file, in a folder of this machine, for as long as it has
// the file open.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "textio/host/host_posix_internal.h"
#include "textio/host/host_system.h"

namespace textio::host::posix {
namespace {

constexpr unsigned long kCifsMagic = 0xFF534D42;  // statfs f_type of SMB clients' mounts
constexpr unsigned long kSmb2Magic = 0xFE534D42;

// Where the turns are kept: the machine's lock folder where every user may make files in it
// (Debian's), else the temporary folder. Both are local; the choice hangs on the folder alone,
// so that doors of every user on the machine make the same one.
constexpr const char* kTurnFolders[] = {"/run/lock", "/tmp"};
constexpr mode_t kTurnMode = 0644;  // read access is all a flock needs, for every user
// How long a file opened out of its turn waits for it before it is closed anyway.
constexpr int kStrayCloseTries = 100;
constexpr long kStrayClosePauseMilliseconds = 10;

bool is_smb(const struct statfs& fs) {
  const auto type = static_cast<unsigned long>(fs.f_type);
  return type == kCifsMagic || type == kSmb2Magic;
}

// A folder where every user may make files and only remove their own.
bool is_open_to_all(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 0777) == 0777 &&
         (st.st_mode & S_ISVTX) != 0;
}

// The open file each turn goes with.
struct Turn {
  int file = -1;
  int lock = -1;
};
std::vector<Turn> g_turns;

int open_turn_file(const std::string& path) {
  const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
  int fd;
  do fd = ::open(path.c_str(), flags);
  while (fd < 0 && errno == EINTR);
  if (fd >= 0 || errno != ENOENT) return fd;
  // Made without O_CREAT on an existing file, which a sticky folder refuses for another user's.
  do fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, kTurnMode);
  while (fd < 0 && errno == EINTR);
  if (fd >= 0) {
    ::fchmod(fd, kTurnMode);  // whatever the umask, other users' doors can open it
    return fd;
  }
  if (errno != EEXIST) return fd;
  do fd = ::open(path.c_str(), flags);  // another door made it first
  while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

bool on_smb_mount(int fd) {
  struct statfs fs {};
  return ::fstatfs(fd, &fs) == 0 && is_smb(fs);
}

bool on_smb_mount(const std::string& path) {
  struct statfs fs {};
  return ::statfs(path.c_str(), &fs) == 0 && is_smb(fs);
}

}  // namespace textio::host::posix

namespace textio::host {

bool on_network_share(const std::string& path) {
  constexpr long kNfsMagic = 0x6969;
  struct statfs fs {};
  // A file not made yet lies where its folder does.
  if (::statfs(path.c_str(), &fs) != 0 && ::statfs(folder_of_path(path).c_str(), &fs) != 0) {
    return false;
  }
  return posix::is_smb(fs) || static_cast<long>(fs.f_type) == kNfsMagic;
}

}  // namespace textio::host

namespace textio::host::posix {

Error take_turn(const struct stat& file, int* lock) {
  *lock = -1;
  const char* folder = nullptr;
  for (const char* candidate : kTurnFolders) {
    if (is_open_to_all(candidate)) {
      folder = candidate;
      break;
    }
  }
  if (folder == nullptr) return kAccessDenied;
  char name[96];
  std::snprintf(name, sizeof name, "%s/twincatch-smb-%llx-%llx.lock", folder,
                static_cast<unsigned long long>(file.st_dev),
                static_cast<unsigned long long>(file.st_ino));
  // Whatever keeps the door from its turn file, it may not use the file it was opening.
  const int fd = open_turn_file(name);
  if (fd < 0) return kAccessDenied;
  int result;
  do result = ::flock(fd, LOCK_EX | LOCK_NB);
  while (result < 0 && errno == EINTR);
  if (result != 0) {
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? kSharingViolation : kAccessDenied;
  }
  *lock = fd;
  return kSuccess;
}

void keep_turn(int file, int lock) { g_turns.push_back({file, lock}); }

void end_turn_after_close(int file) {
  for (auto turn = g_turns.begin(); turn != g_turns.end(); ++turn) {
    if (turn->file == file) {
      ::close(turn->lock);
      g_turns.erase(turn);
      return;
    }
  }
}

void close_in_turn(int file, const struct stat& st) {
  int lock = -1;
  for (int tries = 0; tries < kStrayCloseTries; ++tries) {
    if (take_turn(st, &lock) != kSharingViolation) break;
    pause_milliseconds(kStrayClosePauseMilliseconds);
  }
  ::close(file);
  if (lock >= 0) ::close(lock);
}

}  // namespace textio::host::posix
