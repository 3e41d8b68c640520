// Channels on real files in a temporary working directory, on both builds; what drives POSIX
// itself (flock holders, a file-size limit, devices and terminals, fork, names that differ only
// in case) on POSIX only.

#include "textio/channels.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/node.h"
#include "textio/failure.h"
#include "textio/host/host.h"
#include "textio/kept_writes_host.h"
#include "textio/run.h"

namespace textio {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCrLf = "\r\n";

// Whether the test may read a file while a channel has it open for writing: not on Windows,
// where that open keeps every other program out, as DOS's sharing does.
#ifdef _WIN32
constexpr bool kReadableWhileWritten = false;
#else
constexpr bool kReadableWhileWritten = true;
#endif
const std::string kZ(1, '\x1a');

// The failure number that `action` raises, or 0.
int failure_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.number;
  }
  return 0;
}

class ChannelsTest : public ::testing::Test {
 protected:
  explicit ChannelsTest(host::Host& host = host::system_host()) : run_(host) {}
  void SetUp() override {
    std::random_device seed;
    const fs::path dir = fs::temp_directory_path() /
                         ("channels_test_" + std::to_string(seed()) + std::to_string(seed()));
    ASSERT_TRUE(fs::create_directory(dir));
    dir_ = dir.string();
    previous_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    close_all_channels(run_);
    fs::current_path(previous_);
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, ignored);
    fs::remove_all(dir_, ignored);
  }

  static void put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  std::vector<std::string> read_lines(std::string_view name) {
    std::vector<std::string> lines;
    open_channel(run_, name, 3, Mode::reading);
    while (!at_end_of_data(run_, 3)) lines.push_back(read_line(run_, 3));
    close_channel(run_, 3);
    return lines;
  }
  static std::vector<std::string> entries() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  textio::Run run_;
  std::string dir_;
  fs::path previous_;
};

TEST_F(ChannelsTest, WritingReplacesALongerFileWhole) {
  put("notice.txt", std::string(2000, 'o'));
  open_channel(run_, "NOTICE.TXT", 5, Mode::writing);
  write_text_and_end_line(run_, 5, "new");
  write_text_and_end_line(run_, 5, "");
  close_channel(run_, 5);
  EXPECT_EQ(contents("notice.txt"), "new\r\n\r\n");
}

TEST_F(ChannelsTest, OpenedForWritingAndClosedWithoutWritingLeavesAnEmptyFile) {
  put("notice.txt", "old text\r\n");
  open_channel(run_, "notice.txt", 5, Mode::writing);
  if (kReadableWhileWritten) {
    EXPECT_EQ(contents("notice.txt"), "old text\r\n");  // nothing handed over yet
  }
  close_channel(run_, 5);
  EXPECT_EQ(contents("notice.txt"), "");
}

// A record, a pair of lines or a notice reaches its file whole or not at all: a disk file gets
// what its channel was given only at Close, however long.
TEST_F(ChannelsTest, ADiskFileGetsItsChannelsBytesAtClose) {
  for (const Mode mode : {Mode::writing, Mode::appending}) {
    put("big.txt", std::string(3000, 'o') + "\r\n");
    open_channel(run_, "big.txt", 5, mode);
    write_text_and_end_line(run_, 5, std::string(600, 'a'));
    write_text(run_, 5, std::string(70000, 'b'));
    if (kReadableWhileWritten) {
      EXPECT_EQ(contents("big.txt"), std::string(3000, 'o') + "\r\n");
    }
    write_text_and_end_line(run_, 5, "c");
    if (kReadableWhileWritten) {
      EXPECT_EQ(contents("big.txt"), std::string(3000, 'o') + "\r\n");
    }
    close_channel(run_, 5);
    const std::string lines = std::string(600, 'a') + "\r\n" + std::string(70000, 'b') + "c\r\n";
    EXPECT_EQ(contents("big.txt"),
              mode == Mode::writing ? lines : std::string(3000, 'o') + "\r\n" + lines);
  }
}

TEST_F(ChannelsTest, AppendingCreatesMissingFilesWithTheNameAsWritten) {
  open_channel(run_, "caught.log", 4, Mode::appending);
  write_text_and_end_line(run_, 4, "one");
  close_channel(run_, 4);
  open_channel(run_, dir_ + "/Lockout.Lst", 7, Mode::appending);
  write_text_and_end_line(run_, 7, "two");
  close_channel(run_, 7);
  open_channel(run_, "VeryLongName", 6, Mode::writing);
  close_channel(run_, 6);
  EXPECT_EQ(entries(), (std::vector<std::string>{"Lockout.Lst", "VeryLong.Nam", "caught.log"}));
  EXPECT_EQ(contents("caught.log"), "one\r\n");
  EXPECT_EQ(contents("Lockout.Lst"), "two\r\n");
}

#ifndef _WIN32
// Two entries whose names differ only in case, as only a POSIX file system has them.
TEST_F(ChannelsTest, NamesFindEntriesWhateverTheirCase) {
  put("Numbers.Dat", "555-555-1234\r\n");
  fs::create_directory("Node1");
  put("Node1/door.sys", "COM1:\r\n");
  EXPECT_EQ(read_lines("NUMBERS.DAT"), std::vector<std::string>{"555-555-1234"});
  EXPECT_EQ(read_lines("node1\\DOOR.SYS"), std::vector<std::string>{"COM1:"});
  open_channel(run_, "numbers.dat", 3, Mode::appending);
  write_text_and_end_line(run_, 3, "555-555-9999");
  close_channel(run_, 3);
  EXPECT_EQ(entries(), (std::vector<std::string>{"Node1", "Numbers.Dat"}));
  EXPECT_EQ(contents("Numbers.Dat"), "555-555-1234\r\n555-555-9999\r\n");
  put("numbers.dat", "exact\r\n");  // spelt as the name writes it: this one wins
  EXPECT_EQ(read_lines("numbers.dat"), std::vector<std::string>{"exact"});
  EXPECT_EQ(read_lines("NUMBERS.DAT"),
            (std::vector<std::string>{"555-555-1234", "555-555-9999"}));  // first in byte order
}

#endif

TEST_F(ChannelsTest, AppendPointCases) {
  const std::string line = "555-555-1234 12:00 01-01";
  const struct {
    const char* name;
    std::string before;
    std::string after;               // the file after "new" CR LF is appended
    std::vector<std::string> lines;  // what a reading channel then gives
  } cases[] = {
      {"ends with a line end", line + "\r\n", line + "\r\nnew\r\n", {line, "new"}},
      {"a 26 at the end", line + "\r\n" + kZ, line + "\r\nnew\r\n", {line, "new"}},
      {"a run of 26s longer than the new data, shorter than 128",
       line + "\r\n" + std::string(20, '\x1a'),
       line + "\r\nnew\r\n" + std::string(15, '\x1a'),
       {line, "new"}},
      {"a run of 26s longer than 128",
       line + "\r\n" + std::string(140, '\x1a'),
       line + "\r\n" + std::string(12, '\x1a') + "\r\nnew\r\n" + std::string(121, '\x1a'),
       {line}},
      {"a 26 more than 128 bytes before the end",
       line + "\r\n" + kZ + std::string(130, 'x'),
       line + "\r\n" + kZ + std::string(130, 'x') + "\r\nnew\r\n",
       {line}},
      {"no final line end: the new line starts a line of its own",
       line,
       line + "\r\nnew\r\n",
       {line, "new"}},
  };
  for (const auto& c : cases) {
    put("numbers.dat", c.before);
    open_channel(run_, "numbers.dat", 3, Mode::appending);
    write_text_and_end_line(run_, 3, "new");
    close_channel(run_, 3);
    EXPECT_EQ(contents("numbers.dat"), c.after) << c.name;
    EXPECT_EQ(read_lines("numbers.dat"), c.lines) << c.name;
  }
}

TEST_F(ChannelsTest, PadToColumn) {
  const struct {
    const char* before;
    int column;
    const char* written;
  } cases[] = {
      {"", 5, "    "}, {"abcd", 5, ""},   {"abcdefg", 5, "\r\n    "},
      {"", 1, ""},     {"", 0, ""},       {"ab", -3, "\r\n"},
      {"", 257, " "},  {"ab\r", 3, "  "}, {"a\x07\tb", 4, " "},  // only 32+ count
  };
  for (const auto& c : cases) {
    open_channel(run_, "pad.txt", 5, Mode::writing);
    write_text(run_, 5, c.before);
    pad_to_column(run_, 5, c.column);
    close_channel(run_, 5);
    EXPECT_EQ(contents("pad.txt"), std::string(c.before) + c.written)
        << "\"" << c.before << "\" to " << c.column;
  }
}

TEST_F(ChannelsTest, TheColumnHasEightBits) {
  open_channel(run_, "pad.txt", 5, Mode::writing);
  write_text(run_, 5, std::string(256, 'x'));  // wraps to 0
  pad_to_column(run_, 5, 3);
  close_channel(run_, 5);
  EXPECT_EQ(contents("pad.txt"), std::string(256, 'x') + "  ");
}

TEST_F(ChannelsTest, LongLinesAreWrittenAndReadWhole) {
  const std::string long_line(300, 'L');
  open_channel(run_, "long.txt", 5, Mode::writing);
  write_text_and_end_line(run_, 5, long_line);
  close_channel(run_, 5);
  EXPECT_EQ(contents("long.txt"), long_line + "\r\n");
  EXPECT_EQ(read_lines("long.txt"), std::vector<std::string>{long_line});
}

TEST_F(ChannelsTest, AFileLargerThanOneBlockReadsLineByLine) {
  std::string file;
  for (int i = 0; i < 20000; ++i) file += "555-555-" + std::to_string(10000 + i) + "\r\n";
  file += kZ + "lost\r\n";
  put("numbers.dat", file);
  const std::vector<std::string> lines = read_lines("numbers.dat");
  ASSERT_EQ(lines.size(), 20000u);
  EXPECT_EQ(lines.front(), "555-555-10000");
  EXPECT_EQ(lines.back(), "555-555-29999");
}

TEST_F(ChannelsTest, FieldsAndTheEndOfFileTest) {
  put("door.cfg", "C:\\BBS\\DOOR.SYS,\"a, b\"\r\nY\r\n" + kZ);
  open_channel(run_, "door.cfg", 1, Mode::reading, {}, true);
  EXPECT_EQ(read_field(run_, 1), "C:\\BBS\\DOOR.SYS");
  EXPECT_EQ(read_field(run_, 1), "a, b");
  EXPECT_FALSE(at_end_of_data(run_, 1));
  EXPECT_EQ(read_field(run_, 1), "Y");
  EXPECT_TRUE(at_end_of_data(run_, 1));
  EXPECT_EQ(failure_of([this] { read_field(run_, 1); }), kInputPastEndOfFile);
  close_channel(run_, 1);

  put("empty.txt", "");
  put("marked.txt", kZ + "text\r\n");
  for (const char* name : {"empty.txt", "marked.txt"}) {
    open_channel(run_, name, 2, Mode::reading);
    EXPECT_TRUE(at_end_of_data(run_, 2)) << name;
    EXPECT_EQ(failure_of([this] { read_line(run_, 2); }), kInputPastEndOfFile) << name;
    close_channel(run_, 2);
  }
}

TEST_F(ChannelsTest, OpenRefusals) {
  fs::create_directory("sub");
  put("a_file", "x");
  const struct {
    std::string name;
    Mode mode;
    int failure;
  } cases[] = {
      {"", Mode::reading, kBadFileNameOrNumber},
      {"numbers.dat", Mode::reading, kFileNotFound},
      {"nodir\\numbers.dat", Mode::reading, kPathNotFound},
      {"nodir\\caught.log", Mode::appending, kPathNotFound},
      {"nodir\\notice.txt", Mode::writing, kPathNotFound},
      {"a_file\\x", Mode::reading, kPathNotFound},  // a file where a directory should be
      {"D:\\bbs\\x", Mode::reading, kPathNotFound},
      {"D:x", Mode::writing, kDeviceUnavailable},
      {"LPT1:", Mode::writing, kDeviceUnavailable},
      {"prn", Mode::writing, kDeviceUnavailable},
      {"sub\\com1.txt", Mode::appending, kDeviceUnavailable},
      {"nodir\\aux", Mode::writing, kPathNotFound},  // the directories are walked first
      {"a+b", Mode::writing, kBadFileName},
      {"sub", Mode::reading, kPathFileAccessError},  // a directory is no file
      {"sub", Mode::appending, kPathFileAccessError},
      {"sub\\", Mode::writing, kPathFileAccessError},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure_of([&] { open_channel(run_, c.name, 2, c.mode); }), c.failure) << c.name;
    close_all_channels(run_);
  }
  // A failed open creates nothing.
  EXPECT_EQ(entries(), (std::vector<std::string>{"a_file", "sub"}));
}

TEST_F(ChannelsTest, AReadOnlyFileRefusesWritingAndAppendingEvenToRoot) {
  put("caught.log", "old\r\n");
  fs::permissions("caught.log", fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(failure_of([this] { open_channel(run_, "caught.log", 4, Mode::appending); }),
            kPathFileAccessError);
  EXPECT_EQ(failure_of([this] { open_channel(run_, "caught.log", 5, Mode::writing); }),
            kPathFileAccessError);
  EXPECT_EQ(contents("caught.log"), "old\r\n");
  EXPECT_EQ(read_lines("caught.log"), std::vector<std::string>{"old"});
}

// Each refusal comes after the open has waited about a second for the holder.
#ifndef _WIN32
// Other programs' flocks, the file-size limit, devices and terminals: POSIX's own.
TEST_F(ChannelsTest, AFileInUseByAnotherNodeIsRefused) {
  put("numbers.dat", "555\r\n");
  put("door.cfg", "x\r\n");
  {
    const twincatch_test::HeldLock writer("numbers.dat", twincatch_test::Hold::exclusive);
    ASSERT_TRUE(writer.holding());
    EXPECT_EQ(failure_of([this] { open_channel(run_, "numbers.dat", 3, Mode::reading); }),
              kPermissionDenied);
    EXPECT_EQ(failure_of([this] { open_channel(run_, "numbers.dat", 3, Mode::appending); }),
              kPermissionDenied);
  }
  {
    const twincatch_test::HeldLock reader("numbers.dat", twincatch_test::Hold::shared);
    ASSERT_TRUE(reader.holding());
    EXPECT_EQ(read_lines("numbers.dat"), std::vector<std::string>{"555"});  // readers share
    EXPECT_EQ(failure_of([this] { open_channel(run_, "numbers.dat", 3, Mode::writing); }),
              kPermissionDenied);
  }
  {
    const twincatch_test::HeldLock writer("door.cfg", twincatch_test::Hold::exclusive);
    ASSERT_TRUE(writer.holding());
    open_channel(run_, "door.cfg", 1, Mode::reading, {}, true);  // the shared open takes no lock
    EXPECT_EQ(read_field(run_, 1), "x");
    close_channel(run_, 1);
  }
  open_channel(run_, "numbers.dat", 3, Mode::appending);  // and the lock lasts until Close
  EXPECT_EQ(failure_of([this] { open_channel(run_, "numbers.dat", 4, Mode::reading); }),
            kPermissionDenied);
  close_channel(run_, 3);
  EXPECT_EQ(read_lines("numbers.dat"), std::vector<std::string>{"555"});
}

// Whether another program could take a lock on `name` now, as another node's door would.
bool another_can_lock(const char* name, int how) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool locked = ::flock(fd, how | LOCK_NB) == 0;
  ::close(fd);
  return locked;
}

// The register's scan and its new-user record under one hold: from the held open to the close
// of the appending channel that follows, no other program gets at the file, not even to read.
TEST_F(ChannelsTest, AHeldFileStaysHeldFromItsReadingToTheAppendAfterIt) {
  put("numbers.dat", "555\r\n" + kZ);
  open_channel_held(run_, "numbers.dat", 3);
  EXPECT_EQ(read_line(run_, 3), "555");
  EXPECT_TRUE(at_end_of_data(run_, 3));
  close_channel(run_, 3);
  EXPECT_FALSE(another_can_lock("numbers.dat", LOCK_SH));
  open_channel(run_, "numbers.dat", 7, Mode::appending);  // takes the hold over
  EXPECT_FALSE(another_can_lock("numbers.dat", LOCK_SH));
  write_text_and_end_line(run_, 7, "666");
  close_channel(run_, 7);
  EXPECT_TRUE(another_can_lock("numbers.dat", LOCK_EX));
  EXPECT_EQ(contents("numbers.dat"), "555\r\n666\r\n");  // over the byte 26, as always
}

// A hold that no append takes over ends when it is let go of, or with the run.
TEST_F(ChannelsTest, AHeldFileIsLetGoWithoutAnAppend) {
  put("numbers.dat", "555\r\n");
  for (const bool at_end_of_run : {false, true}) {
    open_channel_held(run_, "numbers.dat", 3);
    EXPECT_FALSE(another_can_lock("numbers.dat", LOCK_SH));
    close_channel(run_, 3);
    EXPECT_FALSE(another_can_lock("numbers.dat", LOCK_SH));
    if (at_end_of_run) {
      close_all_channels(run_);
    } else {
      let_go_of_held_file(run_);
    }
    EXPECT_TRUE(another_can_lock("numbers.dat", LOCK_EX)) << at_end_of_run;
  }
  open_channel_held(run_, "numbers.dat", 3);  // the run stops during the scan: let go all the same
  close_all_channels(run_);
  EXPECT_TRUE(another_can_lock("numbers.dat", LOCK_EX));
  EXPECT_EQ(contents("numbers.dat"), "555\r\n");
}

// A held open asks for writing too; where the file refuses that, the scan reads it as it always
// did, and only the append fails, with the failure it always had.
TEST_F(ChannelsTest, AReadOnlyFileIsReadHeldAsAnyReadingChannelIs) {
  put("numbers.dat", "555\r\n");
  fs::permissions("numbers.dat", fs::perms::owner_read | fs::perms::group_read);
  open_channel_held(run_, "numbers.dat", 3);
  EXPECT_TRUE(another_can_lock("numbers.dat", LOCK_SH));  // readers share, as before
  EXPECT_EQ(read_line(run_, 3), "555");
  close_channel(run_, 3);
  EXPECT_EQ(failure_of([this] { open_channel(run_, "numbers.dat", 7, Mode::appending); }),
            kPathFileAccessError);
  EXPECT_EQ(failure_of([this] { open_channel_held(run_, "missing.dat", 3); }), kFileNotFound);
  EXPECT_FALSE(fs::exists("missing.dat"));
}

// Another node's hold on the file is waited for, about a second at most, as by any open; a
// reader that keeps it longer only delays the scan, which then reads beside it as before.
TEST_F(ChannelsTest, AHeldOpenWaitsForAnotherNodeAndThenReadsBesideAReader) {
  put("numbers.dat", "555\r\n");
  {
    const twincatch_test::HeldLock writer("numbers.dat", twincatch_test::Hold::exclusive,
                                          std::chrono::milliseconds(200));
    ASSERT_TRUE(writer.holding());
    open_channel_held(run_, "numbers.dat", 3);
    EXPECT_FALSE(another_can_lock("numbers.dat", LOCK_SH));
    close_all_channels(run_);
  }
  {
    const twincatch_test::HeldLock writer("numbers.dat", twincatch_test::Hold::exclusive);
    ASSERT_TRUE(writer.holding());
    EXPECT_EQ(failure_of([this] { open_channel_held(run_, "numbers.dat", 3); }), kPermissionDenied);
  }
  const twincatch_test::HeldLock reader("numbers.dat", twincatch_test::Hold::shared);
  ASSERT_TRUE(reader.holding());
  const auto start = std::chrono::steady_clock::now();
  open_channel_held(run_, "numbers.dat", 3);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  EXPECT_EQ(read_line(run_, 3), "555");
}

// Runs `action` in a child process limited to files of `limit` bytes; its exit status is the
// failure number raised.
int failure_in_child_with_file_limit(rlim_t limit, const std::function<void()>& action) {
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const struct rlimit rl = {limit, limit};
    setrlimit(RLIMIT_FSIZE, &rl);
    _exit(failure_of(action));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Nodes appending to one file at once: a node refused by another's lock tries again, as the
// next logon would. Every append that succeeded stands whole on a line of its own, none lost.
TEST_F(ChannelsTest, NodesAppendingAtOnceLoseNoRecord) {
  constexpr int kNodes = 4;
  constexpr int kAppendsPerNode = 1500;
  std::vector<pid_t> nodes;
  for (int node = 0; node < kNodes; ++node) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0; i < kAppendsPerNode;) {
        try {
          open_channel(run_, "shared.log", 4, Mode::appending);
          write_text_and_end_line(run_, 4,
                                  "node " + std::to_string(node) + " record " + std::to_string(i));
          close_channel(run_, 4);
          ++i;
        } catch (const Failure& failure) {
          if (failure.number != kPermissionDenied) _exit(failure.number);
        }
      }
      _exit(0);
    }
    nodes.push_back(pid);
  }
  for (const pid_t pid : nodes) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a node failed with this failure number";
  }
  std::vector<int> next(kNodes, 0);  // each node's records arrive in its own order
  int whole = 0;
  std::istringstream lines(contents("shared.log"));
  for (std::string line; std::getline(lines, line);) {
    int node = -1;
    int record = -1;
    char cr = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "node %d record %d%c", &node, &record, &cr), 3) << line;
    ASSERT_EQ(cr, '\r') << line;
    ASSERT_TRUE(node >= 0 && node < kNodes) << line;
    EXPECT_EQ(record, next[node]++) << line;
    ++whole;
  }
  EXPECT_EQ(whole, kNodes * kAppendsPerNode);
}

TEST_F(ChannelsTest, ADiskTakingFewerBytesIsDiskFullAndTheFileKeepsItsOldContent) {
  put("notice.txt", "the old notice\r\n");
  EXPECT_EQ(failure_in_child_with_file_limit(1000,
                                             [this] {
                                               open_channel(run_, "notice.txt", 5, Mode::writing);
                                               write_text(run_, 5, std::string(2000, 'n'));
                                               close_channel(run_, 5);
                                             }),
            kDiskFull);
  // A rewrite that the disk took in part is put back, rather than left cut short.
  EXPECT_EQ(contents("notice.txt"), "the old notice\r\n");

  put("caught.log", std::string(995, 'o'));
  EXPECT_EQ(failure_in_child_with_file_limit(1000,
                                             [this] {
                                               open_channel(run_, "caught.log", 4, Mode::appending);
                                               write_text_and_end_line(run_, 4, "caught");
                                               close_channel(run_, 4);
                                             }),
            kDiskFull);
  // An append is given back whole rather than left as a torn line.
  EXPECT_EQ(contents("caught.log"), std::string(995, 'o'));
}

// Most notices are written whole at Close, over the old one: the file must end at the door's
// bytes, whether the old content was longer, nothing was written, or the disk filled midway.
TEST_F(ChannelsTest, ARewrittenFileEndsAtTheBytesItTookAtClose) {
  put("notice.txt", std::string(3000, 'o'));
  open_channel(run_, "notice.txt", 5, Mode::writing);
  write_text_and_end_line(run_, 5, "new");
  close_channel(run_, 5);
  EXPECT_EQ(contents("notice.txt"), "new\r\n");

  put("notice.txt", std::string(3000, 'o'));
  open_channel(run_, "notice.txt", 5, Mode::writing);
  close_channel(run_, 5);
  EXPECT_EQ(contents("notice.txt"), "");

  put("notice.txt", std::string(200, 'o'));
  EXPECT_EQ(failure_in_child_with_file_limit(300,
                                             [this] {
                                               open_channel(run_, "notice.txt", 5, Mode::writing);
                                               write_text(run_, 5, std::string(350, 'n'));
                                               close_channel(run_, 5);
                                             }),
            kDiskFull);
  EXPECT_EQ(contents("notice.txt"), std::string(200, 'o'));  // the old one, whole
}

TEST_F(ChannelsTest, ShortWriteClosesTheChannelAtOnce) {
  EXPECT_EQ(failure_in_child_with_file_limit(600,
                                             [this] {
                                               open_channel(run_, "notice.txt", 5, Mode::writing);
                                               write_text(run_, 5, std::string(1200, 'n'));
                                               const int first =
                                                   failure_of([this] { close_channel(run_, 5); });
                                               // The channel is free again: this is no misuse.
                                               open_channel(run_, "other.txt", 5, Mode::writing);
                                               close_all_channels(run_);
                                               if (first != kDiskFull) fail(first);
                                               fail(kDiskFull);
                                             }),
            kDiskFull);
  EXPECT_EQ(contents("notice.txt"), "");  // it was made by the open, and is put back so
  EXPECT_EQ(contents("other.txt"), "");
}

TEST_F(ChannelsTest, DevicesByTheirDosNames) {
  fs::create_directory("sub");
  for (const char* name : {"nul", "NUL.TXT", "sub\\nul"}) {
    for (Mode mode : {Mode::writing, Mode::appending}) {
      open_channel(run_, name, 6, mode);
      write_text_and_end_line(run_, 6, "to nowhere");
      close_channel(run_, 6);
    }
    open_channel(run_, name, 2, Mode::reading);
    EXPECT_TRUE(at_end_of_data(run_, 2));
    close_channel(run_, 2);
  }
  EXPECT_EQ(entries(), std::vector<std::string>{"sub"});
  // Any other device, by its host path, is refused at the open, in every mode: /dev/zero would
  // never end a read, /dev/full never take a write.
  for (const char* name : {"\\dev\\full", "\\dev\\zero"}) {
    for (Mode mode : {Mode::reading, Mode::writing, Mode::appending}) {
      EXPECT_EQ(failure_of([&] { open_channel(run_, name, 6, mode); }), kDeviceUnavailable) << name;
      EXPECT_EQ(failure_of([this] { close_channel(run_, 6); }), 0);  // nothing left open
    }
  }
}

// CON, the one terminal the door opens: the controlling terminal, here a pty's in a child.
TEST_F(ChannelsTest, ATerminalDeviceGetsEachLineAtOnceWithoutControlBytes) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  int go_on[2];
  ASSERT_EQ(pipe(go_on), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setsid();
    const int fd = ::open(slave.c_str(), O_RDWR);  // without O_NOCTTY: the controlling terminal
    struct termios raw {};
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    const int failure = failure_of([&] {
      open_channel(run_, "con", 6, Mode::appending);
      write_text_and_end_line(run_, 6,
                              "a\x1a"
                              "b\x1b[2Jc\x9b"
                              "d");
      char byte;
      (void)!read(go_on[0], &byte, 1);  // Close waits until the line has been read
      close_channel(run_, 6);
    });
    _exit(failure);
  }
  // Every byte is there before Close; the device takes them one at a time.
  std::string got;
  while (got.size() < 64 && !got.ends_with("\r\n")) {
    struct pollfd ready = {master, POLLIN, 0};
    if (poll(&ready, 1, 5000) != 1) break;
    char byte;
    if (read(master, &byte, 1) != 1) break;
    got += byte;
  }
  EXPECT_EQ(got, "ab?[2Jc?d\r\n");
  EXPECT_EQ(write(go_on[1], "x", 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  close(go_on[0]);
  close(go_on[1]);
  close(master);
}

TEST_F(ChannelsTest, ConsoleWithoutAControllingTerminalIsUnavailable) {
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();  // a new session has no controlling terminal
    _exit(failure_of([this] { open_channel(run_, "con", 6, Mode::writing); }));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kDeviceUnavailable);
}

#endif

TEST_F(ChannelsTest, ByteTwentySixIsWrittenToDiskFilesLikeAnyOther) {
  open_channel(run_, "notice.txt", 5, Mode::writing);
  write_text_and_end_line(run_, 5, "a" + kZ + "b");
  close_channel(run_, 5);
  EXPECT_EQ(contents("notice.txt"), "a" + kZ + "b\r\n");
  EXPECT_EQ(read_lines("notice.txt"), std::vector<std::string>{"a"});
}

TEST_F(ChannelsTest, MisusedChannelNumbers) {
  put("a.txt", "x\r\n");
  EXPECT_EQ(failure_of([this] { open_channel(run_, "a.txt", 0, Mode::reading); }),
            kBadFileNameOrNumber);
  EXPECT_EQ(failure_of([this] { open_channel(run_, "a.txt", 256, Mode::reading); }),
            kBadFileNameOrNumber);
  EXPECT_EQ(failure_of([this] { read_line(run_, 9); }), kBadFileNameOrNumber);
  open_channel(run_, "a.txt", 255, Mode::reading);
  EXPECT_NE(failure_of([this] { write_text(run_, 255, "x"); }), 0);
  EXPECT_NE(failure_of([this] { open_channel(run_, "a.txt", 255, Mode::reading); }), 0);
  EXPECT_EQ(read_line(run_, 255), "x");
  close_channel(run_, 255);
  close_channel(run_, 255);  // closing a channel that is not open does nothing
  close_channel(run_, 0);
}

TEST_F(ChannelsTest, EndOfRunClosesWhatIsOpenWithItsBufferedText) {
  open_channel(run_, "caught.log", 4, Mode::appending);
  write_text(run_, 4, "pending");
  open_channel(run_, "notice.txt", 5, Mode::writing);
  write_text_and_end_line(run_, 5, "notice");
  close_all_channels(run_);
  EXPECT_EQ(contents("caught.log"), "pending");
  EXPECT_EQ(contents("notice.txt"), "notice\r\n");
}

// What failed travels with the failure: the channel it was raised on, whatever was opened
// after it, and a warning names the file it is given even once the channel is closed.
TEST_F(ChannelsTest, AFailureCarriesItsOwnChannelsFile) {
  put("drop.sys", "one line\r\n");
  put("numbers.dat", "");
#ifdef _WIN32
  // The Windows host names a file as the door spelt it, its file system ignoring case.
  const std::string drop_sys = dir_ + "\\DROP.SYS";
  const std::string numbers_dat = dir_ + "\\numbers.dat";
#else
  const std::string drop_sys = dir_ + "/drop.sys";
  const std::string numbers_dat = dir_ + "/numbers.dat";
#endif
  open_channel(run_, "DROP.SYS", 2, Mode::reading, "the drop file");
  open_channel(run_, "numbers.dat", 3, Mode::reading, "the register");
  EXPECT_EQ(read_line(run_, 2), "one line");
  try {
    read_line(run_, 2);
    ADD_FAILURE() << "a read past the end returned";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number, kInputPastEndOfFile);
    EXPECT_EQ(failure.context.step, "reading the drop file");
    EXPECT_TRUE(failure.context.has_file);
    EXPECT_EQ(failure.context.name, "DROP.SYS");
    EXPECT_EQ(failure.context.host_path, drop_sys);
  }
  const FailureContext register_file = channel_context(run_, 3);
  close_channel(run_, 3);
  EXPECT_EQ(register_file.step, "reading the register");
  EXPECT_EQ(register_file.host_path, numbers_dat);

  // A failed open carries the name it was given, and the step is still the open's.
  try {
    open_channel(run_, "NODIR\\A.TXT", 4, Mode::appending, "caught.log");
    ADD_FAILURE() << "an open into a missing folder returned";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number, kPathNotFound);
    EXPECT_EQ(failure.context.step, "appending to caught.log");
    EXPECT_EQ(failure.context.name, "NODIR\\A.TXT");
    EXPECT_EQ(failure.context.host_path, "");
    EXPECT_EQ(failure.context.folder, dir_);
  }
  try {
    open_channel(run_, "missing.dat", 3, Mode::reading, "the register");
    ADD_FAILURE() << "an open of a missing file returned";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number, kFileNotFound);
    EXPECT_EQ(failure.context.step, "opening the register");
  }
  // A failure on no file carries none.
  try {
    read_line(run_, 9);
    ADD_FAILURE() << "a read of a channel that is not open returned";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number, kBadFileNameOrNumber);
    EXPECT_FALSE(failure.context.has_file);
    EXPECT_EQ(failure.context.step, "");
  }
}

}  // namespace
}  // namespace textio

namespace textio {
namespace {

// twincatch-check's run of the door, on a host that keeps the writes: opens as ever, bytes kept
// in memory, the disk untouched.
// Made before the fixture's run, which runs on it.
struct KeptWritesHostFirst {
  KeptWritesHost kept_{host::system_host()};
};

class KeptWritesTest : protected KeptWritesHostFirst, public ChannelsTest {
 protected:
  KeptWritesTest() : ChannelsTest(kept_) {}
};

TEST_F(KeptWritesTest, AnAppendIsKeptAndTheFileStaysAsItWas) {
  put("caught.log", "old\r\n");
  open_channel(run_, "caught.log", 4, Mode::appending);
  write_text_and_end_line(run_, 4, "new");
  close_channel(run_, 4);
  EXPECT_EQ(contents("caught.log"), "old\r\n");
  const std::vector<KeptWritesHost::KeptWrite> kept = kept_.take_kept_writes();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].bytes, "new\r\n");
  EXPECT_EQ(fs::path(kept[0].host_path).filename(), "caught.log");
}

TEST_F(KeptWritesTest, AMissingFileIsNotCreated) {
  open_channel(run_, "notice.txt", 5, Mode::writing);
  write_text_and_end_line(run_, 5, "@CLS@");
  close_channel(run_, 5);
  EXPECT_EQ(entries(), std::vector<std::string>{});
  const std::vector<KeptWritesHost::KeptWrite> kept = kept_.take_kept_writes();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].bytes, "@CLS@\r\n");
}

TEST_F(KeptWritesTest, AnOpenIsRefusedAsItWouldBe) {
  EXPECT_EQ(failure_of([this] { open_channel(run_, "NOFOLDER\\caught.log", 4, Mode::appending); }),
            kPathNotFound);
  put("numbers.dat", "");
  fs::permissions("numbers.dat", fs::perms::owner_read);
  EXPECT_EQ(failure_of([this] { open_channel(run_, "numbers.dat", 7, Mode::appending); }),
            kPathFileAccessError);
  EXPECT_EQ(entries(), std::vector<std::string>{"numbers.dat"});
}

#ifndef _WIN32
// The check's run holds the register as a reader does, from its scan to the record it would
// add: a node's scan may read it meanwhile, a writer waits, and nothing is held after.
TEST_F(KeptWritesTest, TheRegisterIsHeldAsAReaderHoldsIt) {
  put("numbers.dat", "555\r\n");
  open_channel_held(run_, "numbers.dat", 3);
  EXPECT_TRUE(another_can_lock("numbers.dat", LOCK_SH));
  EXPECT_FALSE(another_can_lock("numbers.dat", LOCK_EX));
  EXPECT_EQ(read_line(run_, 3), "555");
  close_channel(run_, 3);
  EXPECT_TRUE(another_can_lock("numbers.dat", LOCK_SH));
  open_channel(run_, "numbers.dat", 7, Mode::appending);
  write_text_and_end_line(run_, 7, "666");
  close_channel(run_, 7);
  EXPECT_TRUE(another_can_lock("numbers.dat", LOCK_EX));  // nothing held after the record
  EXPECT_EQ(contents("numbers.dat"), "555\r\n");
  ASSERT_EQ(kept_.take_kept_writes().size(), 1u);
}

#endif

TEST_F(KeptWritesTest, ARunOnTheSystemsHostWritesToTheDisk) {
  textio::Run on_the_system(host::system_host());
  open_channel(on_the_system, "caught.log", 4, Mode::appending);
  write_text_and_end_line(on_the_system, 4, "new");
  close_channel(on_the_system, 4);
  EXPECT_EQ(contents("caught.log"), "new\r\n");
  EXPECT_TRUE(kept_.take_kept_writes().empty());
}

}  // namespace
}  // namespace textio
