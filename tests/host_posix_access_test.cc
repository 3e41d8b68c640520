// Whether a file may be written is judged as the open itself judges it: by the process's real
// access to the file (owner, group or others, whichever class it falls in), not by the owner's
// write bit, and refused to everyone when nobody at all may write it.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/node.h"
#include "textio/host/host.h"
#include "textio/host/host_system.h"

namespace textio::host {
namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

struct AccessCase {
  const char* name;
  mode_t mode;
  uid_t owner;  // used only where the test may give files away (as root)
  gid_t group;
  bool writable;  // by the process that asks
};

// The case's file in the node, with its mode and, when `give_away`, its owners.
std::string made(const twincatch_test::Node& node, const AccessCase& c, bool give_away) {
  const std::string path = node.path(c.name);
  node.write_file(c.name, "x\r\n");
  if (give_away) {
    EXPECT_EQ(::chown(path.c_str(), c.owner, c.group), 0) << c.name;
  }
  EXPECT_EQ(::chmod(path.c_str(), c.mode), 0) << c.name;
  return path;
}

// For each file, what write_access says and whether an open to write works: "w" or "-" each.
std::string verdicts(const std::vector<std::string>& paths) {
  std::string result;
  for (const std::string& path : paths) {
    OpenFile file;
    const Error opened = open_file(path, FileAccess::write_only, Sharing::compatibility, &file);
    if (opened == kSuccess) close_file(file.handle);
    result += write_access(path) == kSuccess ? 'w' : '-';
    result += opened == kSuccess ? 'w' : '-';
  }
  return result;
}

std::string expected(const std::vector<AccessCase>& cases) {
  std::string result;
  for (const AccessCase& c : cases) result += c.writable ? "ww" : "--";
  return result;
}

TEST(HostPosixAccess, TheProcessesOwnFiles) {
  const bool root = ::geteuid() == 0;
  const std::vector<AccessCase> cases = {
      {"owner.txt", 0644, 0, 0, true},
      {"read-only.txt", 0444, 0, 0, false},
      {"no-one.txt", 0000, 0, 0, false},
      // Writable by group and others, not by its owner: the owner may not, but a privileged
      // user may, since someone may write it.
      {"group-others.txt", 0066, 0, 0, root},
      {"others.txt", 0604, 0, 0, true},
  };
  twincatch_test::Node node;
  std::vector<std::string> paths;
  for (const AccessCase& c : cases) paths.push_back(made(node, c, false));
  EXPECT_EQ(verdicts(paths), expected(cases));
}

// Another user's view, from a child that becomes `nobody`: the class of the file it falls in
// decides, whatever the owner's own bits say.
TEST(HostPosixAccess, AnotherUsersFiles) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to another user needs root";
  const std::vector<AccessCase> cases = {
      {"root-group-others.txt", 0066, 0, 0, true},  // nobody is among the others
      {"root-group.txt", 0060, 0, 0, false},        // not in root's group
      {"root-nogroup.txt", 0060, 0, kNoGroup, true},
      {"root-owner.txt", 0600, 0, 0, false},
      {"nobody-group-others.txt", 0066, kNobody, kNoGroup, false},  // the owner's class decides
      {"nobody-write-only.txt", 0200, kNobody, kNoGroup, true},
  };
  twincatch_test::Node node;
  // The other user passes through the node's folders and may create nothing in them.
  ASSERT_EQ(::chmod(std::filesystem::path(node.root()).parent_path().c_str(), 0711), 0);
  ASSERT_EQ(::chmod(node.root().c_str(), 0755), 0);
  std::vector<std::string> paths;
  for (const AccessCase& c : cases) paths.push_back(made(node, c, true));

  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_ends[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0) {
      ::_exit(3);
    }
    const std::string result = verdicts(paths);
    const bool sent =
        ::write(pipe_ends[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
    ::_exit(sent ? 0 : 4);
  }
  ::close(pipe_ends[1]);
  std::string result;
  char block[256];
  for (ssize_t n; (n = ::read(pipe_ends[0], block, sizeof block)) > 0;) result.append(block, n);
  ::close(pipe_ends[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(result, expected(cases));
}

}  // namespace
}  // namespace textio::host
