// The turns that doors on one machine take with a file on an SMB share: one door at a time has
// the file, whichever user it runs as, and the turn ends with the file's close.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "textio/host/host_posix_internal.h"

namespace textio::host::posix {
namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// A file of no real mount, so that no door's turn is touched.
struct stat file_named(unsigned long long inode) {
  struct stat st {};
  st.st_dev = static_cast<dev_t>(0x7e57);
  st.st_ino = static_cast<ino_t>((static_cast<unsigned long long>(::getpid()) << 8) + inode);
  return st;
}

std::string turn_file_of(const struct stat& st) {
  struct stat lock_folder {};
  const bool open_to_all =
      ::stat("/run/lock", &lock_folder) == 0 && (lock_folder.st_mode & 01777) == 01777;
  const char* folder = open_to_all ? "/run/lock" : "/tmp";
  char name[96];
  std::snprintf(name, sizeof name, "%s/twincatch-smb-%llx-%llx.lock", folder,
                static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  return name;
}

// What take_turn says in another process (another door of this machine), as nobody if asked.
Error turn_in_child(const struct stat& st, bool as_nobody = false) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (as_nobody && (::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0)) ::_exit(200);
    int lock = -1;
    const Error error = take_turn(st, &lock);
    ::_exit(error == kSuccess ? 0 : (error == kSharingViolation ? 1 : 100 + error % 100));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return static_cast<Error>(-1);
  switch (WEXITSTATUS(status)) {
    case 0:
      return kSuccess;
    case 1:
      return kSharingViolation;
    default:
      return static_cast<Error>(-WEXITSTATUS(status));
  }
}

class TurnsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const struct stat& st : used_) ::unlink(turn_file_of(st).c_str());
  }
  struct stat file(unsigned long long inode) {
    used_.push_back(file_named(inode));
    return used_.back();
  }
  std::vector<struct stat> used_;
};

TEST_F(TurnsTest, OneDoorAtATimeUntilTheFileIsClosed) {
  const struct stat numbers = file(1);
  int lock = -1;
  ASSERT_EQ(take_turn(numbers, &lock), kSuccess);
  ASSERT_GE(lock, 0);
  const int open_file = 1000;  // stands for the file's descriptor; only its number is kept
  keep_turn(open_file, lock);
  EXPECT_EQ(turn_in_child(numbers), kSharingViolation) << "another door waits while it is open";
  EXPECT_EQ(turn_in_child(file(2)), kSuccess) << "another file's turn is its own";
  end_turn_after_close(open_file);
  EXPECT_EQ(turn_in_child(numbers), kSuccess) << "the turn ends with the close";
  // While no door runs, the turn files may be removed: the next door makes its own again.
  ASSERT_EQ(::unlink(turn_file_of(numbers).c_str()), 0);
  EXPECT_EQ(turn_in_child(numbers), kSuccess);
  EXPECT_EQ(::access(turn_file_of(numbers).c_str(), F_OK), 0);
}

TEST_F(TurnsTest, ADoorOfAnotherUserTakesItsTurnOnTheSameFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  const struct stat numbers = file(3);
  const mode_t before = ::umask(077);  // a door whose umask would keep everyone else out
  int lock = -1;
  const Error taken = take_turn(numbers, &lock);
  ::umask(before);
  ASSERT_EQ(taken, kSuccess);
  struct stat made {};
  ASSERT_EQ(::stat(turn_file_of(numbers).c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 0777, 0644u);
  EXPECT_EQ(turn_in_child(numbers, true), kSharingViolation) << "kept out, not refused";
  ::close(lock);
  EXPECT_EQ(turn_in_child(numbers, true), kSuccess);
}

}  // namespace
}  // namespace textio::host::posix
