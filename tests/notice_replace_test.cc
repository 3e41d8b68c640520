// The notice is replaced whole, on both builds over the in-memory host: another program that
// opens the notice to show it while the door puts the new one in place (Windows keeps an open
// file where it is) is waited for as a collision, then the run fails with the old notice kept
// and no replacement left; a folder the door may not make a file in gets the notice written in
// place, as before; a replacement a killed run left is passed by.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/door_case.h"
#include "tests/support/door_texts.h"
#include "tests/support/memory_host.h"
#include "tests/support/memory_run.h"

namespace twincatch_test {
namespace {

constexpr const char* kNode = "/node";
std::string at(const std::string& name) { return std::string(kNode) + "/" + name; }

void set_up(MemoryHost& memory, const Files& files) {
  memory.set_current_folder(kNode);
  for (const auto& [name, bytes] : files) memory.add_file(at(name), bytes);
}

// The node's files after a catch with nothing in the way.
Files caught_files() {
  MemoryHost memory;
  set_up(memory, catch_node());
  EXPECT_EQ(run_door_in_memory(memory, "door.cfg").failure, 0);
  return memory.files_under(kNode);
}

// A host that shows the notice: it opens it for reading just as the door has made its
// replacement, and keeps it open for `for_milliseconds` (0: for good).
class ShownAtReplace : public MemoryHost {
 public:
  explicit ShownAtReplace(std::uint64_t for_milliseconds) : for_(for_milliseconds) {}
  Error create_replacement(const std::string& path, std::string* replacement,
                           textio::host::OpenFile* file) override {
    const Error error = MemoryHost::create_replacement(path, replacement, file);
    hold(path, false, for_);
    return error;
  }

 private:
  std::uint64_t for_;
};

TEST(NoticeReplacedInMemory, AHostShowingTheNoticeIsWaitedForAsACollision) {
  const Files caught = caught_files();
  {
    SCOPED_TRACE("shown for 300 ms");
    ShownAtReplace memory(300);
    set_up(memory, catch_node());
    EXPECT_EQ(run_door_in_memory(memory, "door.cfg").failure, 0);
    EXPECT_GE(memory.slept_milliseconds(), 300u);
    EXPECT_EQ(memory.files_under(kNode), caught);
  }
  {
    SCOPED_TRACE("shown for good");
    ShownAtReplace memory(0);
    set_up(memory, catch_node());
    EXPECT_EQ(run_door_in_memory(memory, "door.cfg").failure, 70);
    EXPECT_GE(memory.slept_milliseconds(), 1000u);
    EXPECT_LE(memory.slept_milliseconds(), 1100u);
    Files expected = caught;
    expected["NOTICE.TXT"] = catch_node().at("NOTICE.TXT");  // the old one, and nothing beside
    expected["LOCKOUT.TXT"] = catch_node().at("LOCKOUT.TXT");
    EXPECT_EQ(memory.files_under(kNode), expected);
    EXPECT_NE(memory.standard_error_bytes().find(
                  "its new content could not take the old one's place, which it keeps"),
              std::string::npos)
        << memory.standard_error_bytes();
    EXPECT_EQ(memory.open_handles(), 0u);
  }
}

// A host whose disk refuses every write to the notice, taking nothing of it.
class NoticeRefused : public MemoryHost {
 public:
  Error open_file(const std::string& path, textio::host::FileAccess access,
                  textio::host::Sharing sharing, textio::host::OpenFile* file) override {
    const Error error = MemoryHost::open_file(path, access, sharing, file);
    if (error == textio::host::kSuccess && path == at("NOTICE.TXT")) notice_ = file->handle;
    return error;
  }
  Error write_file(Handle handle, const char* bytes, std::size_t count,
                   std::size_t* taken) override {
    if (handle != notice_) return MemoryHost::write_file(handle, bytes, count, taken);
    *taken = 0;
    return textio::host::kGeneralFailure;
  }

 private:
  Handle notice_ = Handle::none;
};

TEST(NoticeReplacedInMemory, AFolderThatTakesNoNewFileGetsTheNoticeWrittenInPlace) {
  MemoryHost memory;
  set_up(memory, catch_node());
  memory.make_read_only(kNode);
  EXPECT_EQ(run_door_in_memory(memory, "door.cfg").failure, 0);
  EXPECT_EQ(memory.files_under(kNode), caught_files());

  // Written in place, a notice whose write the disk refuses outright keeps its old content.
  NoticeRefused refused;
  set_up(refused, catch_node());
  refused.make_read_only(kNode);
  EXPECT_EQ(run_door_in_memory(refused, "door.cfg").failure, 57);  // "Device I/O error"
  Files expected = caught_files();
  expected["NOTICE.TXT"] = catch_node().at("NOTICE.TXT");
  expected["LOCKOUT.TXT"] = catch_node().at("LOCKOUT.TXT");
  EXPECT_EQ(refused.files_under(kNode), expected);
}

TEST(NoticeReplacedInMemory, AReplacementAKilledRunLeftIsPassedBy) {
  // The name the host gives its first replacement.
  const std::string left = ".NOTICE.TXT.twincatch-1";
  MemoryHost memory;
  set_up(memory, with(catch_node(), left, "@CLS@\r\n\r\nhalf a notice"));
  EXPECT_EQ(run_door_in_memory(memory, "door.cfg").failure, 0);
  EXPECT_EQ(memory.files_under(kNode), with(caught_files(), left, "@CLS@\r\n\r\nhalf a notice"));
}

}  // namespace
}  // namespace twincatch_test
