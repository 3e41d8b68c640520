// The rules of the wait for another node's lock, each pinned where a slip would pass unseen on a
// real clock: the wait ends by its count of tries when the clock stands still, one deadline
// serves the whole open, a refusal for access is no lock and fails at once, and a caught caller's
// run lets the register go before it writes the catch. In memory, on both builds.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/support/door_case.h"
#include "tests/support/door_texts.h"
#include "tests/support/memory_host.h"
#include "tests/support/memory_run.h"

namespace twincatch_test {
namespace {

constexpr const char* kNode = "/node";
std::string at(const char* name) { return std::string(kNode) + "/" + name; }

void set_up(MemoryHost& memory, const Files& files) {
  memory.set_current_folder(kNode);
  for (const auto& [name, bytes] : files) memory.add_file(at(name.c_str()), bytes);
}

// A monotonic clock that has stopped: only the count of tries can end a wait.
class StoppedClock : public MemoryHost {
 public:
  std::uint64_t steady_milliseconds() override { return 0; }
  void sleep_milliseconds(int milliseconds) override {
    if (++sleeps > kForEver) throw std::runtime_error("the wait never ends");
    MemoryHost::sleep_milliseconds(milliseconds);
  }
  static constexpr int kForEver = 100'000;
  int sleeps = 0;
};

TEST(LockWaitRules, AStoppedClockStillEndsTheWaitByItsCount) {
  StoppedClock memory;
  set_up(memory, new_user_node());
  memory.hold(at("numbers.dat"), true);  // never let go
  const MemoryRun run = run_door_in_memory(memory, "door.cfg");
  EXPECT_EQ(run.failure, 70);
  // About a second's worth of tries at 10 ms, for the whole open.
  EXPECT_GE(memory.sleeps, 90);
  EXPECT_LE(memory.sleeps, 100);
  EXPECT_EQ(memory.files_under(kNode), new_user_node());
}

// The open of CAUGHT.LOG tries again write-only after a refusal, and the register's scan opens
// twice (held, then for reading only): the second try must not wait a second time.
TEST(LockWaitRules, OneDeadlineForTheWholeOpen) {
  for (const char* file : {"numbers.dat", "caught.log"}) {
    SCOPED_TRACE(file);
    MemoryHost memory;
    Files files = std::string(file) == "caught.log" ? catch_node() : new_user_node();
    files["caught.log"] = kOlderCatch;
    set_up(memory, files);
    memory.hold(at(file), true, 3000);
    const MemoryRun run = run_door_in_memory(memory, "door.cfg");
    EXPECT_EQ(run.failure, 70);
    EXPECT_GE(memory.slept_milliseconds(), 1000u);
    EXPECT_LT(memory.slept_milliseconds(), 1100u);
  }
}

// A folder shared over the network: a machine's connection to it can stall for seconds, and
// the wait is half a minute, once for the whole open; a local folder keeps its second.
class NetworkShare : public MemoryHost {
 public:
  bool on_network_share(const std::string& path) override { return path.starts_with(kNode); }
};

TEST(LockWaitRules, OnANetworkShareTheWaitIsHalfAMinute) {
  NetworkShare memory;
  set_up(memory, new_user_node());
  memory.hold(at("numbers.dat"), true);  // never let go
  const MemoryRun run = run_door_in_memory(memory, "door.cfg");
  EXPECT_EQ(run.failure, 70);
  EXPECT_GE(memory.slept_milliseconds(), 30000u);
  EXPECT_LT(memory.slept_milliseconds(), 30100u);

  NetworkShare let_go;
  set_up(let_go, new_user_node());
  let_go.hold(at("numbers.dat"), true, 20000);  // what five seconds would not have waited out
  EXPECT_EQ(run_door_in_memory(let_go, "door.cfg").failure, 0);
  EXPECT_EQ(let_go.file(at("numbers.dat")), kOlderRecord + new_user_record(Caller{}));
}

// A read-only or unreadable file is refused for access, which no wait mends: at once.
TEST(LockWaitRules, AnAccessRefusalFailsAtOnce) {
  const struct {
    const char* name;
    const char* file;
    bool caught;
    bool unreadable;
    int failure;
  } cases[] = {
      {"register read-only", "numbers.dat", false, false, 75},
      {"register unreadable", "numbers.dat", false, true, 75},
      {"CAUGHT.LOG read-only", "caught.log", true, false, 75},
      {"notice read-only", "NOTICE.TXT", true, false, 75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryHost memory;
    Files files = c.caught ? catch_node() : new_user_node();
    files["caught.log"] = kOlderCatch;
    set_up(memory, files);
    if (c.unreadable) {
      memory.make_unreadable(at(c.file));
    } else {
      memory.make_read_only(at(c.file));
    }
    const MemoryRun run = run_door_in_memory(memory, "door.cfg");
    EXPECT_EQ(run.failure, c.failure);
    EXPECT_EQ(memory.slept_milliseconds(), 0u);
  }
}

// What else is open when CAUGHT.LOG is opened: another node's new user must not wait for a
// caught caller's catch record, notice and lockout.
class OpenAtCatch : public MemoryHost {
 public:
  Error open_file(const std::string& path, textio::host::FileAccess access,
                  textio::host::Sharing sharing, textio::host::OpenFile* file) override {
    if (path == at("caught.log") && open_at_catch < 0) {
      open_at_catch = static_cast<int>(open_handles());
    }
    return MemoryHost::open_file(path, access, sharing, file);
  }
  int open_at_catch = -1;
};

TEST(LockWaitRules, ACaughtCallersRunLetsTheRegisterGoBeforeTheCatch) {
  OpenAtCatch memory;
  Files files = catch_node();
  files["caught.log"] = kOlderCatch;
  set_up(memory, files);
  const MemoryRun run = run_door_in_memory(memory, "door.cfg");
  EXPECT_EQ(run.failure, 0);
  EXPECT_EQ(memory.open_at_catch, 0) << "a file (the register) still open at the catch";
  EXPECT_EQ(memory.file(at("caught.log")), kOlderCatch + catch_record(Caller{}));
}

}  // namespace
}  // namespace twincatch_test
