// Every failure this host can produce, end to end on the built door: one row per situation,
// each checking the report line, the exit status and every file of the node byte for byte.
// Runs are redirected, so no row shows the key prompt; the prompt at a terminal is the tmux
// test's (tests/terminal_test.sh).

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/door_case.h"
#include "tests/support/door_texts.h"
#include "tests/support/memory_run.h"
#include "tests/support/node.h"

namespace twincatch_test {
namespace {

// Lists the failures as rows of a node's files, one obstacle, the expected output and the files
// that change, and hands each row to run_door_case(). Expected outputs are joined from shared
// pieces in the order the door prints them: banner, the caller's message, the lockout message, the
// report. The door works through its files in a fixed order, so later rows also expect what the
// earlier steps have already printed and written. MemoryRunningOut stands apart: it searches for
// the least address-space limit that lets a run complete and then steps down from it.
constexpr const char* kPrlimit = "/usr/bin/prlimit";
// Address space is handed out in pages, so the limits are moved by whole ones.
constexpr std::size_t kPage = 4096;

const std::string kConfiguration = configuration("DOOR.SYS", "NOTICE.TXT", "LOCKOUT.TXT", "Y");

// The caller JANE ROE, alias JR, home phone 214-555-0134, from DALLAS, TX.
const std::string kDropFile = drop_file();
std::string drop_file_with_line(int number, const std::string& text) {
  std::string bytes;
  std::size_t start = 0;
  for (int line = 1; line <= 52; ++line) {
    const std::size_t end = kDropFile.find(kCrLf, start);
    bytes += (line == number ? text : kDropFile.substr(start, end - start)) + kCrLf;
    start = end + kCrLf.size();
  }
  return bytes;
}

const std::string kJaneRecord = new_user_record(Caller{});
const std::string kJaneCatch = catch_record(Caller{});
const std::string kJaneNotice = notice(Caller{});

// What the door prints before it writes the record, so a row in which the append fails shows all
// of this and then the report.
const std::string kNewUser = kBannerOutput + new_user_output("JANE ROE");
const std::string kCaught = kBannerOutput + caught_output("JANE ROE");
// Shows the list's path as configured, even when it is empty or cannot be opened.
std::string lockout_message(std::string_view list) { return lockout_output("JANE ROE", list); }
std::string report(std::string_view message) { return report_output(message); }

// The rows start from new_user_node() and catch_node() (tests/support/door_case.h).

std::vector<DoorCase> failure_cases() {
  const std::string long_line(32767, 'x');
  std::vector<DoorCase> cases;
  auto add = [&cases](DoorCase c) { cases.push_back(std::move(c)); };

  // The configuration file.
  add({.name = "no configuration path",
       .before = new_user_node(),
       .output = report("Bad file name or number"),
       .arguments = {}});
  add({.name = "a blank configuration path",
       .before = new_user_node(),
       .output = report("Bad file name or number"),
       .arguments = {"   "}});
  add({.name = "configuration file missing",
       .before = without(new_user_node(), "door.cfg"),
       .output = report("File not found")});
  add({.name = "configuration path into a missing directory",
       .before = new_user_node(),
       .output = report("Path not found"),
       .arguments = {"nodir\\door.cfg"}});
  add({.name = "configuration path that is not a file name",
       .before = new_user_node(),
       .output = report("Bad file name"),
       .arguments = {"door;1.cfg"}});
  for (const char* device : {"LPT1:", "COM1"}) {
    add({.name = std::string("configuration path names the device ") + device,
         .before = new_user_node(),
         .output = report("Device unavailable"),
         .arguments = {device}});
  }
  add({.name = "configuration path names a directory",
       .before = with(new_user_node(), "conf/keep", ""),
       .output = report("Path/File access error"),
       .arguments = {"conf"}});
  add({.name = "configuration file unreadable",
       .before = new_user_node(),
       .output = report("Path/File access error"),
       .unreadable = {"door.cfg"}});
  add({.name = "configuration of six fields",
       .before = with(new_user_node(), "door.cfg",
                      lines({"DOOR.SYS", "NOTICE.TXT", "LOCKOUT.TXT", "", "Y", ""})),
       .output = report("Input past end of file")});
  add({.name = "configuration with LF line ends reads as one field",
       .before = with(new_user_node(), "door.cfg", "DOOR.SYS\nNOTICE.TXT\nLOCKOUT.TXT\n\nY\n\n\n"),
       .output = report("Input past end of file")});
  add({.name = "configuration field of 32,767 characters",
       .before = with(new_user_node(), "door.cfg", long_line + "\r\n" + kConfiguration),
       .output = report("Illegal function call")});
  // The shared open: a lock that another program holds on the configuration does not matter.
  add({.name = "configuration locked by another program is still read",
       .before = new_user_node(),
       .output = kNewUser,
       .changed = {{"numbers.dat", kOlderRecord + kJaneRecord}},
       .locked = "door.cfg",
       .posix_lock = true});

  // The drop file.
  add({.name = "empty drop-file path",
       .before =
           with(new_user_node(), "door.cfg", configuration("", "NOTICE.TXT", "LOCKOUT.TXT", "Y")),
       .output = report("Bad file name or number")});
  add({.name = "drop file missing",
       .before = without(new_user_node(), "DOOR.SYS"),
       .output = report("File not found")});
  add({.name = "drop-file path into a missing directory",
       .before = with(new_user_node(), "door.cfg",
                      configuration("NODE9\\DOOR.SYS", "NOTICE.TXT", "LOCKOUT.TXT", "Y")),
       .output = report("Path not found")});
  add({.name = "drop-file path that is not a file name",
       .before = with(new_user_node(), "door.cfg",
                      configuration("DOOR<1>.SYS", "NOTICE.TXT", "LOCKOUT.TXT", "Y")),
       .output = report("Bad file name")});
  add({.name = "drop file of 51 lines",
       .before = with(new_user_node(), "DOOR.SYS", drop_file(Caller{}, 51)),
       .output = report("Input past end of file")});
  add({.name = "drop file unreadable",
       .before = new_user_node(),
       .output = report("Path/File access error"),
       .unreadable = {"DOOR.SYS"}});
  add({.name = "drop file locked by another program",
       .before = new_user_node(),
       .output = report("Permission denied"),
       .locked = "DOOR.SYS"});
  add({.name = "drop-file line of 32,767 characters",
       .before = with(new_user_node(), "DOOR.SYS", drop_file_with_line(20, long_line)),
       .output = report("Illegal function call")});

  // The register scan.
  add({.name = "register missing: nothing is created",
       .before = without(new_user_node(), "numbers.dat"),
       .output = kBannerOutput + report("File not found")});
  add({.name = "register locked by another program",
       .before = new_user_node(),
       .output = kBannerOutput + report("Permission denied"),
       .locked = "numbers.dat"});
  add({.name = "register unreadable",
       .before = new_user_node(),
       .output = kBannerOutput + report("Path/File access error"),
       .unreadable = {"numbers.dat"}});
  add({.name = "register line of 32,767 characters",
       .before = with(new_user_node(), "numbers.dat", long_line + "\r\n"),
       .output = kBannerOutput + report("Illegal function call")});

  // The new-user record.
  add({.name = "register read by another program when the record is appended",
       .before = new_user_node(),
       .output = kNewUser + report("Permission denied"),
       .locked = "numbers.dat",
       .hold = Hold::shared});
  add({.name = "register read-only",
       .before = new_user_node(),
       .output = kNewUser + report("Path/File access error"),
       .read_only = {"numbers.dat"}});
  add({.name = "disk full at the first byte of the new-user record: the register is unchanged",
       .before = new_user_node(),
       .output = kNewUser + report("Disk full"),
       .file_size_limit = static_cast<long long>(kOlderRecord.size())});
  add({.name = "disk full in the middle of the new-user record: no part of it stays",
       .before = new_user_node(),
       .output = kNewUser + report("Disk full"),
       .file_size_limit = static_cast<long long>(kOlderRecord.size() + 20)});

  // The catch record, the notice and the lockout list.
  add({.name = "CAUGHT.LOG locked by another program",
       .before = catch_node(),
       .output = kCaught + report("Permission denied"),
       .locked = "caught.log",
       .hold = Hold::shared});
  add({.name = "CAUGHT.LOG read-only",
       .before = catch_node(),
       .output = kCaught + report("Path/File access error"),
       .read_only = {"caught.log"}});
  add({.name = "disk full at the first byte of a new CAUGHT.LOG: it stays empty, no notice",
       .before = without(catch_node(), "caught.log"),
       .output = kCaught + report("Disk full"),
       .changed = {{"caught.log", ""}},
       .file_size_limit = 0});
  add({.name = "disk full in the middle of the catch record: no part of it stays",
       .before = catch_node(),
       .output = kCaught + report("Disk full"),
       .file_size_limit = static_cast<long long>(kOlderCatch.size() + 30)});

  const Files caught = {{"caught.log", kOlderCatch + kJaneCatch}};
  auto notice_at = [](std::string_view path) {
    return with(catch_node(), "door.cfg", configuration("DOOR.SYS", path, "LOCKOUT.TXT", "Y"));
  };
  add({.name = "empty notice path",
       .before = notice_at(""),
       .output = kCaught + report("Bad file name or number"),
       .changed = caught});
  add({.name = "notice path into a missing directory",
       .before = notice_at("NODIR/NOTICE.TXT"),
       .output = kCaught + report("Path not found"),
       .changed = caught});
  add({.name = "notice path that is not a file name",
       .before = notice_at("NOTICE=1.TXT"),
       .output = kCaught + report("Bad file name"),
       .changed = caught});
  add({.name = "notice path names a directory",
       .before = with(notice_at("MSGS"), "MSGS/keep", ""),
       .output = kCaught + report("Path/File access error"),
       .changed = caught});
  add({.name = "notice file read-only",
       .before = catch_node(),
       .output = kCaught + report("Path/File access error"),
       .changed = caught,
       .read_only = {"NOTICE.TXT"}});
  add({.name = "notice file locked by another program",
       .before = catch_node(),
       .output = kCaught + report("Permission denied"),
       .changed = caught,
       .locked = "NOTICE.TXT",
       .hold = Hold::shared});
  add({.name = "notice on a device other than NUL and CON",
       .before = notice_at("/dev/full"),
       .output = kCaught + report("Device unavailable"),
       .changed = caught,
       .posix_path = true});
  {
    // The notice the disk took in part is put back: the host shows the old one, not a cut one.
    const std::size_t limit = kOlderCatch.size() + kJaneCatch.size() + 10;
    add({.name = "disk full in the middle of the notice: the old one stays",
         .before = catch_node(),
         .output = kCaught + report("Disk full"),
         .changed = {{"caught.log", kOlderCatch + kJaneCatch}},
         .file_size_limit = static_cast<long long>(limit)});
  }

  Files noticed = caught;
  noticed["NOTICE.TXT"] = kJaneNotice;
  auto lockout_at = [](std::string_view path) {
    return with(catch_node(), "door.cfg", configuration("DOOR.SYS", "NOTICE.TXT", path, "Y"));
  };
  add({.name = "empty lockout path",
       .before = lockout_at(""),
       .output = kCaught + lockout_message("") + report("Bad file name or number"),
       .changed = noticed});
  add({.name = "lockout path into a missing directory",
       .before = lockout_at("NODIR\\LOCKOUT.TXT"),
       .output = kCaught + lockout_message("NODIR\\LOCKOUT.TXT") + report("Path not found"),
       .changed = noticed});
  add({.name = "lockout path that is not a file name",
       .before = lockout_at("LOCK|OUT.TXT"),
       .output = kCaught + lockout_message("LOCK|OUT.TXT") + report("Bad file name"),
       .changed = noticed});
  add({.name = "lockout path names the device LPT2:",
       .before = lockout_at("LPT2:"),
       .output = kCaught + lockout_message("LPT2:") + report("Device unavailable"),
       .changed = noticed});
  add({.name = "lockout list read-only",
       .before = catch_node(),
       .output = kCaught + lockout_message("LOCKOUT.TXT") + report("Path/File access error"),
       .changed = noticed,
       .read_only = {"LOCKOUT.TXT"}});
  add({.name = "lockout list locked by another program",
       .before = catch_node(),
       .output = kCaught + lockout_message("LOCKOUT.TXT") + report("Permission denied"),
       .changed = noticed,
       .locked = "LOCKOUT.TXT",
       .hold = Hold::shared});
  add({.name = "lockout list on a device other than NUL and CON",
       .before = lockout_at("/dev/full"),
       .output = kCaught + lockout_message("/dev/full") + report("Device unavailable"),
       .changed = noticed,
       .posix_path = true});
  {
    // Room for the catch record and the notice, not for both lockout lines.
    const std::string long_list = kOlderLockouts + std::string(300, 'L') + "\r\n";
    add({.name = "disk full in the middle of the lockout lines: no part of them stays",
         .before = with(catch_node(), "LOCKOUT.TXT", long_list),
         .output = kCaught + lockout_message("LOCKOUT.TXT") + report("Disk full"),
         .changed = noticed,
         .file_size_limit = static_cast<long long>(long_list.size() + 5)});
  }
  return cases;
}

// One test per row: Failures/EveryReachableFailure.EndToEnd/<the row's name>.
class EveryReachableFailure : public ::testing::TestWithParam<DoorCase> {};
TEST_P(EveryReachableFailure, EndToEnd) { run_door_case(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Failures, EveryReachableFailure, ::testing::ValuesIn(failure_cases()),
                         RowName());

// The same rows in this process over the in-memory host, on both builds:
// FailuresInMemory/EveryReachableFailureInMemory.InProcess/<the row's name>.
class EveryReachableFailureInMemory : public ::testing::TestWithParam<DoorCase> {};
TEST_P(EveryReachableFailureInMemory, InProcess) { run_door_case_in_memory(GetParam()); }
INSTANTIATE_TEST_SUITE_P(FailuresInMemory, EveryReachableFailureInMemory,
                         ::testing::ValuesIn(failure_cases()), RowName());

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceLimitWorks = false;  // the sanitizer reserves terabytes up front
#elif defined(_WIN32)
constexpr bool kAddressSpaceLimitWorks = false;  // no RLIMIT_AS, and no prlimit to set it
#else
constexpr bool kAddressSpaceLimitWorks = true;
#endif

// Memory running out. The door's address space is limited (RLIMIT_AS) step by step below the
// least it needs for a whole run over a register line of 32,766 characters: first the text of
// that line cannot be held (14), then, lower, not even a channel's buffer (7). Every run with
// a report must be one of these rows, with nothing changed.
TEST(Failures, MemoryRunningOut) {
  // Tested at run time, so the code below is compiled everywhere and the test shows up as skipped.
  if (!kAddressSpaceLimitWorks) GTEST_SKIP() << "no address-space limit on this build or host";
  Node node;
  // The longest line that can be read, so that the text is the largest piece of memory the run
  // needs.
  const Files before = with(new_user_node(), "numbers.dat", std::string(32766, 'x') + "\r\n");
  // Writes the files anew for each run, because a run that completes has added to the register.
  auto run_with = [&](std::size_t limit) {
    node.write_files(before);
    RunOptions options;
    options.binary = kPrlimit;
    // No padding of the heap, so that each step of the limit moves what the door can hold.
    options.environment = {"GLIBC_TUNABLES=glibc.malloc.top_pad=0"};
    // prlimit sets the limit on itself and then becomes the door, so the limit already holds while
    // the door is loaded.
    return node.run({"--as=" + std::to_string(limit), TWINCATCH_BINARY, "door.cfg"}, options);
  };
  // Only the exact output counts; a report, a crash and a failed start are all "not complete".
  auto completes = [&](std::size_t limit) { return run_with(limit).standard_output == kNewUser; };

  // The least limit, to a page, under which the run completes.
  std::size_t low = kPage * 256;          // 1 MiB: the door cannot even be loaded
  std::size_t high = kPage * 256 * 1024;  // 1 GiB
  // The search needs both ends to be true at the start: it keeps `low` failing and `high`
  // completing throughout.
  ASSERT_FALSE(completes(low));
  ASSERT_TRUE(completes(high));
  // Ends with the two exactly one page apart. The ends start at 256 and 262,144 pages, so the
  // first middle is 131,200, and about 18 runs suffice.
  while (high - low > kPage) {
    // Rounded down to a page. While the gap is two pages or more, the middle lies strictly between
    // the ends, so the loop always gets closer.
    const std::size_t middle = (low + high) / 2 / kPage * kPage;
    (completes(middle) ? high : low) = middle;
  }

  // The banner tells the two apart: the line's text is needed in the register scan, after the
  // banner, while a channel's buffer is already missing before it.
  const std::map<std::string, std::string> rows = {
      {"Out of string space", kBannerOutput + report("Out of string space")},
      {"Out of memory", report("Out of memory")}};
  std::map<std::string, std::size_t> seen;
  // Starts one page below the least complete run and tries at most 63 limits, fewer once both
  // messages have been seen.
  for (std::size_t limit = high - kPage; limit > high - 64 * kPage && seen.size() < rows.size();
       limit -= kPage) {
    const RunResult result = run_with(limit);
    const std::string output = with_location_masked(result.standard_output);
    const auto row = std::find_if(rows.begin(), rows.end(), [&output](const auto& entry) {
      return output.find(entry.first) != std::string::npos;
    });
    // In this range a run without either message, such as a crash, is a failure of the test.
    if (row == rows.end()) {
      ADD_FAILURE() << "at a limit of " << limit << " the door printed " << output;
      break;
    }
    // Only the first limit that gives a message is checked in full.
    if (seen.contains(row->first)) continue;
    SCOPED_TRACE(row->first + " at a limit of " + std::to_string(limit));
    seen[row->first] = limit;
    // The search above goes by the message alone; this compares the whole output and the node's
    // files, which must be as they were before.
    expect_run(node, result, row->second, before);
  }
  EXPECT_TRUE(seen.contains("Out of string space")) << "least complete run at " << high;
  EXPECT_TRUE(seen.contains("Out of memory")) << "least complete run at " << high;
  // Guarded, because operator[] would add a missing message with a limit of 0. The long text must
  // be the first to fail on the way down, so its limit is the higher one.
  if (seen.size() == rows.size()) {
    EXPECT_GT(seen["Out of string space"], seen["Out of memory"]);
  }
}

// The report's copy on standard error when standard output is discarded: the console's report
// is lost, the copy is not.
TEST(FailureReport, CopiedToStandardErrorWhenStandardOutputIsDiscarded) {
  Node node;
  RunOptions options;
  options.standard_output = "/dev/null";  // NUL on Windows
  const RunResult result = node.run({}, options);
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(with_location_masked(result.standard_error),
            "twincatch: " + report_line("Bad file name or number") +
                "; opening the configuration file \"\" (relative to " + node.root() + ")" +
                kMessageLineEnd);
}

// The report's address names the failing call: the same call gives the same address, each call
// its own.
TEST(FailureReport, LocationIdentifiesTheFailingCall) {
  const auto location_of = [](const std::string& output) -> std::string {
    std::smatch found;
    if (!std::regex_search(output, found, std::regex(" at address ([0-9A-F]{4}:[0-9A-F]{4})"))) {
      return "";
    }
    return found[1];
  };
  Node node;
  node.write_files(without(without(new_user_node(), "DOOR.SYS"), "numbers.dat"));
  const std::string no_configuration = location_of(node.run({}).standard_output);
  const std::string no_drop_file = location_of(node.run({"door.cfg"}).standard_output);
  node.write_file("DOOR.SYS", drop_file());
  const std::string no_register = location_of(node.run({"door.cfg"}).standard_output);
  ASSERT_NE(no_configuration, "");
  ASSERT_NE(no_drop_file, "");
  ASSERT_NE(no_register, "");
  EXPECT_EQ(location_of(node.run({}).standard_output), no_configuration);  // one build, one place
  EXPECT_NE(no_configuration, no_drop_file);
  EXPECT_NE(no_drop_file, no_register);
  EXPECT_NE(no_configuration, no_register);
}

}  // namespace
}  // namespace twincatch_test
