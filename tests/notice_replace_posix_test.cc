// The notice is replaced whole (a file of its own beside it, renamed over it): what a sysop's
// board relies on stays so on a POSIX host. Its permissions and owner, a notice that is a link
// to the file a host shows, a notice with a second name, and a replacement a killed run left.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "tests/support/door_case.h"
#include "tests/support/door_texts.h"
#include "tests/support/node.h"

namespace twincatch_test {
namespace {

namespace fs = std::filesystem;

// A caller caught, lockout mode off: the catch writes CAUGHT.LOG and the notice.
Files caught_node() {
  return with(catch_node(), "door.cfg",
              configuration("DOOR.SYS", "NOTICE.TXT", "LOCKOUT.TXT", "N"));
}

struct stat stat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

RunResult caught_run(const Node& node) {
  RunOptions options;
  options.faketime = kAt1405;
  const RunResult result = node.run({"door.cfg"}, options);
  EXPECT_TRUE(result.exited && result.exit_status == 0);
  EXPECT_NE(result.standard_output.find(kCaughtText), std::string::npos) << result.standard_output;
  return result;
}

// The node's files are the catch's, and nothing beside them (no replacement left over).
void expect_caught_files(const Node& node, Files expected) {
  expected["caught.log"] = kOlderCatch + catch_record(Caller{});
  expected["NOTICE.TXT"] = notice(Caller{});
  EXPECT_EQ(node.files(), expected);
}

TEST(NoticeReplaced, KeepsItsPermissionsAndOwner) {
  struct Case {
    const char* name;
    mode_t mode;
    bool given_away;  // owned by another user and group, which only root can give
  };
  const Case cases[] = {
      {"0644", 0644, false},
      {"0640, group readers", 0640, false},
      {"0600", 0600, false},
      {"0666, everybody", 0666, false},
      {"0660, owned by nobody", 0660, true},
  };
  constexpr uid_t kNobody = 65534;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.given_away && ::geteuid() != 0) {
      std::cout << "not root: the owner of a notice owned by another user is not tried\n";
      continue;
    }
    Node node;
    const Files before = caught_node();
    node.write_files(before);
    const std::string path = node.path("NOTICE.TXT");
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    if (c.given_away) {
      ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    }
    const struct stat old = stat_of(path);
    caught_run(node);
    const struct stat now = stat_of(path);
    EXPECT_NE(now.st_ino, old.st_ino) << "written in place, not replaced";
    EXPECT_EQ(now.st_mode & 07777, c.mode);
    EXPECT_EQ(now.st_uid, old.st_uid);
    EXPECT_EQ(now.st_gid, old.st_gid);
    expect_caught_files(node, before);
  }
}

// The host shows a file in a folder of its own; the node's notice is a link to it. The link
// stays a link, and the file it leads to gets the new notice.
TEST(NoticeReplaced, ThroughASymbolicLinkAtItsTarget) {
  Node node;
  Files before = without(caught_node(), "NOTICE.TXT");
  node.write_files(before);
  node.make_directory("shown");
  node.write_file("shown/notice.txt", kOlderNotice);
  ASSERT_EQ(::symlink("shown/notice.txt", node.path("NOTICE.TXT").c_str()), 0);
  caught_run(node);
  EXPECT_TRUE(S_ISLNK(stat_of(node.path("NOTICE.TXT")).st_mode));
  EXPECT_EQ(fs::read_symlink(node.path("NOTICE.TXT")), "shown/notice.txt");
  before["shown/notice.txt"] = notice(Caller{});
  before["caught.log"] = kOlderCatch + catch_record(Caller{});
  EXPECT_EQ(node.files(), before);  // the link is no regular file of the node
}

// A notice with a second name (a hard link a host reads) cannot be replaced without leaving the
// old notice under that name: it is written in place, both names show the new one.
TEST(NoticeReplaced, WithASecondNameWrittenInPlace) {
  Node node;
  Files before = caught_node();
  node.write_files(before);
  node.make_directory("shown");
  ASSERT_EQ(::link(node.path("NOTICE.TXT").c_str(), node.path("shown/notice.txt").c_str()), 0);
  const ino_t inode = stat_of(node.path("NOTICE.TXT")).st_ino;
  caught_run(node);
  EXPECT_EQ(stat_of(node.path("NOTICE.TXT")).st_ino, inode);
  before["shown/notice.txt"] = notice(Caller{});
  expect_caught_files(node, before);
}

// A notice with an access list (another user the host runs as may read it) is written in place:
// a replacement would not have the list.
TEST(NoticeReplaced, WithAnAccessListWrittenInPlace) {
  Node node;
  Files before = caught_node();
  node.write_files(before);
  const std::string path = node.path("NOTICE.TXT");
  // The list in the kernel's form: owner rw, user 65534 r, group r, mask r, others r.
  struct Entry {
    std::uint16_t tag, permissions;
    std::uint32_t id;
  };
  struct {
    std::uint32_t version = 2;
    Entry entries[5] = {
        {0x01, 6, ~0u}, {0x02, 4, 65534}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 4, ~0u}};
  } list;
  if (::setxattr(path.c_str(), "system.posix_acl_access", &list, sizeof list, 0) != 0) {
    GTEST_SKIP() << "this file system takes no access list: " << std::strerror(errno);
  }
  const ino_t inode = stat_of(path).st_ino;
  caught_run(node);
  EXPECT_EQ(stat_of(path).st_ino, inode);
  EXPECT_EQ(::getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0),
            static_cast<ssize_t>(sizeof list));
  expect_caught_files(node, before);
}

// A run killed after it made the notice's replacement leaves that file; the next runs pass it by
// (its name is no DOS name, and no run uses it again) and leave it alone.
TEST(NoticeReplaced, AReplacementAKilledRunLeftBreaksNothing) {
  Node node;
  Files before = caught_node();
  const std::string left = ".NOTICE.TXT.twincatch-" + std::to_string(::getpid()) + "-1";
  before[left] = "@CLS@\r\n\r\nhalf a notice";
  node.write_files(before);
  caught_run(node);
  expect_caught_files(node, before);
  caught_run(node);
  Files expected = before;
  expected["caught.log"] = kOlderCatch + catch_record(Caller{}) + catch_record(Caller{});
  expected["NOTICE.TXT"] = notice(Caller{});
  EXPECT_EQ(node.files(), expected);
}

}  // namespace
}  // namespace twincatch_test
