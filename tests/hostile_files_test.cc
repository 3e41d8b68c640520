// Files that would leave a register the door cannot read back, or hang a run: a byte 26 with
// lines after it, a record longer than a scan reads, a FIFO, a socket or a device in place of a
// file. Each is refused with a numbered failure that says why on standard error, before the
// door writes anything, and ends the run at once. End to end on the built door, one row each.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/door_case.h"
#include "tests/support/door_texts.h"
#include "tests/support/node.h"
#include "tests/support/rows.h"

namespace twincatch_test {
namespace {

constexpr std::string_view kNode = "{node}";  // the node's absolute path
const std::string kZ(1, '\x1a');

// What a row puts in place of a file of the node before the run (POSIX only).
enum class Special { none, fifo, socket, link_to_zero };

struct HostileCase {
  std::string name = {};
  Files before = {};
  std::string output = {};  // standard output, the report's location masked
  Files changed = {};
  std::string context = {};  // after the report on standard error; empty: no failure
  std::string special_file = {};
  Special special = Special::none;
  // The caller's name is longer than a console line, which the console breaks where its fit
  // rule says: only the output's first and last lines are compared.
  bool long_name = false;
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

// `text` with each "{node}/" as the node's path on this system, its separator included.
std::string with_node(std::string text, const Node& node) {
  const std::string placeholder = std::string(kNode) + "/";
  const std::string root = node.path("x").substr(0, node.path("x").size() - 1);
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at)) {
    text.replace(at, placeholder.size(), root);
    at += root.size();
  }
  return text;
}

const std::string kNewUser = kBannerOutput + new_user_output("JANE ROE");
const std::string kCaught = kBannerOutput + caught_output("JANE ROE");
const std::string kJaneRecord = new_user_record(Caller{});
const std::string kRefusedEndMark =
    " ends what a scan reads, and the file goes on after it: a record added now would not be "
    "read back whole";

std::vector<HostileCase> hostile_cases() {
  std::vector<HostileCase> cases;
  auto add = [&cases](HostileCase c) { cases.push_back(std::move(c)); };
  const std::string line = "111-111-1111 A\r\n";
  auto end_mark_refused = [&](std::string name, std::string after_mark, std::size_t mark_at) {
    return HostileCase{
        .name = std::move(name),
        .before = node_files(line + kZ + after_mark),
        .output = kNewUser + report_output("Path/File access error"),
        .context =
            "appending to the register \"numbers.dat\" ({node}/numbers.dat): a byte 26 "
            "at offset " +
            std::to_string(mark_at) + kRefusedEndMark};
  };

  // A byte 26 in the register: a record goes where the next scan reads it whole, or nowhere.
  add(end_mark_refused("a byte 26 with 200 bytes of lines after it", std::string(198, 'x') + "\r\n",
                       line.size()));
  add(
      end_mark_refused("a byte 26 in the last 128 bytes with a line after it that the record "
                       "would overwrite",
                       "214-555-0134 X\r\n", line.size()));
  add(end_mark_refused("a byte 26 in the last 128 bytes with lines that the record would cut",
                       std::string(100, 'y') + "\r\n", line.size()));
  add(end_mark_refused("a run of 140 bytes 26, whose append point lies inside it",
                       std::string(139, '\x1a'), line.size()));
  add({.name = "a byte 26 at the very end is written over",
       .before = node_files(line + kZ),
       .output = kNewUser,
       .changed = {{"numbers.dat", line + kJaneRecord}}});
  add({.name = "a run of 100 bytes 26 at the end: the record over the first, the rest after it",
       .before = node_files(line + std::string(100, '\x1a')),
       .output = kNewUser,
       .changed = {
           {"numbers.dat", line + kJaneRecord + std::string(100 - kJaneRecord.size(), '\x1a')}}});
  {
    // The scan finds the caller before the 26: caught as ever, nothing refused.
    Files before = node_files(kJaneRecord + kZ + std::string(200, 'x') + "\r\n");
    before["caught.log"] = "";
    add({.name = "a caller found before a byte 26 with lines after it is caught",
         .before = before,
         .output = kCaught,
         .changed = {{"caught.log", catch_record(Caller{})}, {"NOTICE.TXT", notice(Caller{})}}});
  }

  // A record longer than a scan reads back: refused before the new-user message. The record
  // around the name is 45 characters here (phone, city, stamps and the texts between).
  auto name_of = [](std::size_t length) {
    Caller caller;
    caller.name = std::string(length, 'N');
    return caller;
  };
  auto too_long = [&](std::string name, const Caller& caller, std::string which) {
    return HostileCase{.name = std::move(name),
                       .before = node_files(line, "N", caller),
                       .output = kBannerOutput + report_output("Illegal function call"),
                       .context =
                           "taking the new-user record from the drop file \"DOOR.SYS\" "
                           "({node}/DOOR.SYS): " +
                           which + ", longer than the 32766 a scan of the register reads"};
  };
  add(too_long("a user name of 32,760 characters would make a record no scan reads", name_of(32760),
               "line 10 (the user name) is 32760 characters long, and the record would be a "
               "line of 32805"));
  add(too_long("a record of 32,767 characters, one more than a scan reads", name_of(32722),
               "line 10 (the user name) is 32722 characters long, and the record would be a "
               "line of 32767"));
  {
    Caller both = name_of(16400);
    both.city = std::string(16401, 'C');
    add(too_long("a name and a city that make the record too long together: the longer named", both,
                 "line 11 (the city) is 16401 characters long, and the record would be a line "
                 "of 32836"));
  }
  add({.name = "a record of 32,766 characters, the longest a scan reads, is written",
       .before = node_files(line, "N", name_of(32721)),
       .output = kBannerOutput + new_user_output(std::string(32721, 'N')),
       .changed = {{"numbers.dat", line + new_user_record(name_of(32721))}},
       .long_name = true});
  {
    Files caught = node_files(kJaneRecord, "N", name_of(32760));
    caught["caught.log"] = "";
    add({.name = "a caller with a name of 32,760 characters found in the register is caught",
         .before = caught,
         .output = kBannerOutput + caught_output(std::string(32760, 'N')),
         .changed = {{"caught.log", catch_record(name_of(32760))},
                     {"NOTICE.TXT", notice(name_of(32760))}},
         .long_name = true});
  }

  // Not a disk file: refused at the open, which does not wait.
  const Files catch_files = with(node_files(kJaneRecord), "caught.log", "");
  const std::string not_a_file = ": not a disk file but a FIFO, a socket or a block device";
  add({.name = "the drop file a FIFO",
       .before = without(node_files(line), "DOOR.SYS"),
       .output = report_output("Device unavailable"),
       .context = "opening the drop file \"DOOR.SYS\" ({node}/DOOR.SYS)" + not_a_file,
       .special_file = "DOOR.SYS",
       .special = Special::fifo});
  add({.name = "the register a FIFO",
       .before = without(node_files(line), "numbers.dat"),
       .output = kBannerOutput + report_output("Device unavailable"),
       .context = "opening the register \"numbers.dat\" ({node}/numbers.dat)" + not_a_file,
       .special_file = "numbers.dat",
       .special = Special::fifo});
  add({.name = "CAUGHT.LOG a FIFO",
       .before = without(catch_files, "caught.log"),
       .output = kCaught + report_output("Device unavailable"),
       .context = "appending to caught.log \"caught.log\" ({node}/caught.log)" + not_a_file,
       .special_file = "caught.log",
       .special = Special::fifo});
  add({.name = "the notice a FIFO",
       .before = catch_files,
       .output = kCaught + report_output("Device unavailable"),
       .changed = {{"caught.log", catch_record(Caller{})}},
       .context = "writing the notice \"NOTICE.TXT\" ({node}/NOTICE.TXT)" + not_a_file,
       .special_file = "NOTICE.TXT",
       .special = Special::fifo});
  {
    Files lockout =
        with(catch_files, "door.cfg", configuration("DOOR.SYS", "NOTICE.TXT", "LOCKOUT.TXT", "Y"));
    add({.name = "the lockout list a FIFO",
         .before = lockout,
         .output = kCaught + lockout_output("JANE ROE", "LOCKOUT.TXT") +
                   report_output("Device unavailable"),
         .changed = {{"caught.log", catch_record(Caller{})}, {"NOTICE.TXT", notice(Caller{})}},
         .context =
             "appending to the lockout list \"LOCKOUT.TXT\" ({node}/LOCKOUT.TXT)" + not_a_file,
         .special_file = "LOCKOUT.TXT",
         .special = Special::fifo});
  }
  // A socket cannot be opened at all: the open's refusal says so.
  add({.name = "the drop file a socket",
       .before = without(node_files(line), "DOOR.SYS"),
       .output = report_output("Device unavailable"),
       .context = "opening the drop file \"DOOR.SYS\" ({node}/DOOR.SYS)",
       .special_file = "DOOR.SYS",
       .special = Special::socket});
  const std::string a_device = ": a device; the only devices the door opens are NUL and CON";
  add({.name = "the drop file a link to /dev/zero",
       .before = without(node_files(line), "DOOR.SYS"),
       .output = report_output("Device unavailable"),
       .context = "opening the drop file \"DOOR.SYS\" ({node}/DOOR.SYS)" + a_device,
       .special_file = "DOOR.SYS",
       .special = Special::link_to_zero});
  add({.name = "the register a link to /dev/zero",
       .before = without(node_files(line), "numbers.dat"),
       .output = kBannerOutput + report_output("Device unavailable"),
       .context = "opening the register \"numbers.dat\" ({node}/numbers.dat)" + a_device,
       .special_file = "numbers.dat",
       .special = Special::link_to_zero});
  return cases;
}

#ifndef _WIN32
bool make_special(const Node& node, const HostileCase& c) {
  const std::string path = node.path(c.special_file);
  switch (c.special) {
    case Special::none:
      return true;
    case Special::fifo:
      return ::mkfifo(path.c_str(), 0666) == 0;
    case Special::link_to_zero:
      return ::symlink("/dev/zero", path.c_str()) == 0;
    case Special::socket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      if (path.size() >= sizeof address.sun_path) return false;
      std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      const bool bound =
          fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      if (fd >= 0) ::close(fd);  // the socket file stays
      return bound;
    }
  }
  return false;
}
#endif

void run_hostile_case(const HostileCase& c) {
  SCOPED_TRACE(c.name);
#ifdef _WIN32
  if (c.special != Special::none) GTEST_SKIP() << "FIFOs, sockets and /dev are POSIX's";
#endif
  Node node;
  node.write_files(c.before);
#ifndef _WIN32
  ASSERT_TRUE(make_special(node, c)) << std::strerror(errno);
#endif
  RunOptions options;
  options.faketime = kAt1405;
  options.timeout_seconds = 10;  // a run that waits on a FIFO would wait for ever
  const RunResult result = node.run({"door.cfg"}, options);
  ASSERT_FALSE(result.timed_out) << "the run hung";
  Files expected = c.before;
  for (const auto& [name, bytes] : c.changed) expected[name] = bytes;
  const bool caught = c.output.find(kCaughtText) != std::string::npos;
  if (c.long_name) {
    EXPECT_TRUE(result.exited);
    // The sysop's line of a catch shows the start of a name this long.
    EXPECT_EQ(with_catch_lines_cut(result.standard_error), caught ? kCaughtLineCut : "");
    EXPECT_LT(result.standard_error.size(), 400u);
    const std::string& out = result.standard_output;
    const std::string last = c.output.substr(c.output.rfind("NNNN") + 4);
    EXPECT_TRUE(out.starts_with(kBannerOutput + "NNNN") && out.ends_with(last)) << out.size();
    expect_files(node, expected);
    return;
  }
  expect_run(node, result, c.output, expected);
  if (!c.context.empty()) {
    const std::string report = c.output.substr(c.output.rfind("\r\n", c.output.size() - 3) + 2);
    EXPECT_EQ(with_catch_lines_cut(with_location_masked(result.standard_error)),
              (caught ? std::string(kCaughtLineCut) : "") + "twincatch: " +
                  report.substr(0, report.size() - 2) + "; " + with_node(c.context, node) +
                  kMessageLineEnd);
  }
}

class HostileFile : public ::testing::TestWithParam<HostileCase> {};
TEST_P(HostileFile, IsRefusedBeforeAnythingIsWritten) { run_hostile_case(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Hostile, HostileFile, ::testing::ValuesIn(hostile_cases()), RowName());

}  // namespace
}  // namespace twincatch_test
