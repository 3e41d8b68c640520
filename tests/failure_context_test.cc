// The copy of a failure on standard error names the step that failed and its file: the name as
// the door used it and the host path it resolved to, or the folder where it was looked up. One
// row per reachable failure, end to end on the built door (POSIX) and in process over the
// in-memory host (both builds); the same line in the system log (POSIX, through /dev/log); the
// pure text rules at the end (both builds).

#include "textio/failure_context.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/door_case.h"
#include "tests/support/door_texts.h"
#include "tests/support/memory_host.h"
#include "tests/support/memory_run.h"
#include "tests/support/node.h"

namespace twincatch_test {
namespace {

// Builds a node for each row, runs the door in it and compares what it wrote with the row's
// expected text. The rows of context_cases() and log_cases() hold a placeholder for the node's
// path, because a Node's root is known only once it exists; with_node() fills it in just before
// the run or the comparison. For the system log, a LogReceiver's socket takes the place of
// /dev/log in a private mount namespace, and it is read only after the run has ended. The last two
// tests call context_text() and log_safe() directly, without a door.
constexpr std::string_view kNode = "{node}";  // stands for the node's absolute path

// JANE ROE caught (tests/support/door_case.h), the files the catch writes there but empty.
Files catch_node_with_empty_files() {
  // The files exist with no bytes, so an append starts at offset 0 and a row's small file-size
  // limit alone decides which write fails. A limit of 20 stops the catch record; a limit of 100
  // lets that record through and stops the notice.
  Files files = catch_node();
  files["caught.log"] = "";
  files["NOTICE.TXT"] = "";
  files["LOCKOUT.TXT"] = "";
  return files;
}
// Replaces a door.cfg already in the map and leaves the other files alone. The last setting is
// fixed at "Y", which the rows about the lockout list need in order to get that far.
Files configured(Files files, std::string_view drop, std::string_view notice,
                 std::string_view lockout) {
  files["door.cfg"] = configuration(drop, notice, lockout, "Y");
  return files;
}

// Each field has a default, so a row names only what sets it apart: without more, the door gets
// door.cfg as its one argument and meets no lock, no read-only file and no limit. The rows use
// designated initializers, which must follow the order of declaration, so moving a field breaks
// them.
struct ContextCase {
  std::string name = {};
  Files before = {};
  std::string message = {};  // the failure's message
  // Without the "; " that joins it to the report; run_case() puts that in.
  std::string context = {};  // what follows the report on standard error
  std::vector<std::string> arguments = {"door.cfg"};
  // A path inside the node; empty means that no lock is taken.
  std::string locked = {};                  // another program holds an exclusive flock on it
  std::vector<std::string> read_only = {};  // no write bit for anyone
  // The limit holds for each file by itself, not for their sum. Rows without one leave -1, since 0
  // would be a real limit: a file that cannot take a single byte.
  long long file_size_limit = -1;           // RLIMIT_FSIZE: the disk is full past this size
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ContextCase. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const ContextCase& c, std::ostream* out) { *out << c.name; }

// The rows follow the order in which the door meets its files, and each breaks one thing in a node
// that otherwise works. The parentheses take three forms: the host path when the name resolved,
// "looked up in" with the folder reached when the lookup stopped at a missing folder, and
// "relative to" with the working folder when the name failed before a lookup.
std::vector<ContextCase> context_cases() {
  std::vector<ContextCase> cases;
  auto add = [&cases](ContextCase c) { cases.push_back(std::move(c)); };

  // With no argument the name is empty and there is nothing to look up, so only the working folder
  // can be named.
  add({.name = "no configuration path",
       .before = new_user_node(),
       .message = "Bad file name or number",
       .context = "opening the configuration file \"\" (relative to {node})",
       .arguments = {}});
  // No file matches, so the host path ends in the upper-cased name that was looked for. In the
  // next row door.cfg exists, and the host path shows its name as it is on disk.
  add({.name = "configuration file missing: the command tail is upper-cased",
       .before = without(new_user_node(), "door.cfg"),
       .message = "File not found",
       .context = "opening the configuration file \"DOOR.CFG\" ({node}/DOOR.CFG)"});
  // The open succeeds and the end comes while fields are read, so the step is "reading" and not
  // "opening".
  add({.name = "configuration of six fields, found by its DOS form",
       .before = with(new_user_node(), "door.cfg",
                      lines({"DOOR.SYS", "NOTICE.TXT", "LOCKOUT.TXT", "", "Y", ""})),
       .message = "Input past end of file",
       .context = "reading the configuration file \"DOOR.CFG\" ({node}/door.cfg)"});
  // The name keeps its backslash, as the door used it, although the lookup treats it as a folder
  // separator. NODIR is missing, so the lookup gets no further than the node itself.
  add({.name = "configuration path into a missing directory",
       .before = new_user_node(),
       .message = "Path not found",
       .context = "opening the configuration file \"NODIR\\DOOR.CFG\" (looked up in {node})",
       .arguments = {"nodir\\door.cfg"}});

  add({.name = "drop file missing",
       .before = without(new_user_node(), "DOOR.SYS"),
       .message = "File not found",
       .context = "opening the drop file \"DOOR.SYS\" ({node}/DOOR.SYS)"});
  add({.name = "drop file of 51 lines",
       .before = with(new_user_node(), "DOOR.SYS", drop_file(Caller{}, 51)),
       .message = "Input past end of file",
       .context = "reading the drop file \"DOOR.SYS\" ({node}/DOOR.SYS)"});
  // The file nodes/keep is there only to create the first folder. NODES matches it without regard
  // to case and NODE9 is missing, so the text names {node}/nodes, in the case it has on disk.
  add({.name = "drop file two folders down, the second missing: the folder reached",
       .before = configured(with(new_user_node(), "nodes/keep", ""), "NODES\\NODE9\\DOOR.SYS",
                            "NOTICE.TXT", "LOCKOUT.TXT"),
       .message = "Path not found",
       .context = "opening the drop file \"NODES\\NODE9\\DOOR.SYS\" (looked up in {node}/nodes)"});
  // This one leaves the node: the row holds only while the host has no folder /no-such-bbs.
  add({.name = "drop file in a missing folder at the root",
       .before = configured(new_user_node(), "/no-such-bbs/DOOR.SYS", "NOTICE.TXT", "LOCKOUT.TXT"),
       .message = "Path not found",
       .context = "opening the drop file \"/no-such-bbs/DOOR.SYS\" (looked up in /)"});
  // The characters < and > make the name bad before any folder is searched, hence "relative to"
  // and not "looked up in".
  add({.name = "drop-file path that is not a file name",
       .before = configured(new_user_node(), "DOOR<1>.SYS", "NOTICE.TXT", "LOCKOUT.TXT"),
       .message = "Bad file name",
       .context = "opening the drop file \"DOOR<1>.SYS\" (relative to {node})"});
  // The name already starts at a drive's root, so the working folder would mislead and the
  // parentheses are left out.
  add({.name = "absolute drop-file path that is not a file name: no folder to name",
       .before = configured(new_user_node(), "C:\\BBS\\DOOR;1.SYS", "NOTICE.TXT", "LOCKOUT.TXT"),
       .message = "Bad file name",
       .context = "opening the drop file \"C:\\BBS\\DOOR;1.SYS\""});
  add({.name = "drop file on another drive, absolute: no folder to name",
       .before = configured(new_user_node(), "D:\\BBS\\DOOR.SYS", "NOTICE.TXT", "LOCKOUT.TXT"),
       .message = "Path not found",
       .context = "opening the drop file \"D:\\BBS\\DOOR.SYS\""});
  // Without a backslash after the colon the name depends on D:'s current folder, and there is none
  // to be had. That gives another message than the absolute name in the row above.
  add({.name = "drop file on another drive, relative to its current folder",
       .before = configured(new_user_node(), "D:DOOR.SYS", "NOTICE.TXT", "LOCKOUT.TXT"),
       .message = "Device unavailable",
       .context = "opening the drop file \"D:DOOR.SYS\""});
  // In the configured name each \x escape ends at a character that is no hex digit, '[' and '.',
  // so these are single bytes 1B and 7F. Printed raw, ESC [2J would clear the terminal of whoever
  // reads the log; the expected text has a backslash, an x and two digits instead.
  add({.name = "control bytes in a configured name are escaped",
       .before = configured(new_user_node(), "DOOR\x1b[2J\x7f.SYS", "NOTICE.TXT", "LOCKOUT.TXT"),
       .message = "Bad file name",
       .context = "opening the drop file \"DOOR\\x1B[2J\\x7F.SYS\" (relative to {node})"});
  add({.name = "drop file locked by another program",
       .before = new_user_node(),
       .message = "Permission denied",
       .context = "opening the drop file \"DOOR.SYS\" ({node}/DOOR.SYS)",
       .locked = "DOOR.SYS"});

  add({.name = "register missing",
       .before = without(new_user_node(), "numbers.dat"),
       .message = "File not found",
       .context = "opening the register \"numbers.dat\" ({node}/numbers.dat)"});
  add({.name = "register locked by another program",
       .before = new_user_node(),
       .message = "Permission denied",
       .context = "opening the register \"numbers.dat\" ({node}/numbers.dat)",
       .locked = "numbers.dat"});
  // One character more than the longest line the door reads: MemoryRunningOut in
  // failures_end_to_end_test.cc completes a run over 32,766. The CR LF does not count.
  add({.name = "register line of 32,767 characters",
       .before = with(new_user_node(), "numbers.dat", std::string(32767, 'x') + "\r\n"),
       .message = "Illegal function call",
       .context = "reading the register \"numbers.dat\" ({node}/numbers.dat)"});
  // The scan only reads and passes; the missing write bit matters first when the record is added,
  // so the step is "appending to".
  add({.name = "register read-only at the new-user record",
       .before = new_user_node(),
       .message = "Path/File access error",
       .context = "appending to the register \"numbers.dat\" ({node}/numbers.dat)",
       .read_only = {"numbers.dat"}});
  // The limit acts on writes and not on reads, so the scan still passes. It must be smaller than
  // the register's size with the new record added.
  add({.name = "disk full in the new-user record",
       .before = new_user_node(),
       .message = "Disk full",
       .context = "appending to the register \"numbers.dat\" ({node}/numbers.dat)",
       .file_size_limit = 70});

  add({.name = "CAUGHT.LOG read-only",
       .before = catch_node_with_empty_files(),
       .message = "Path/File access error",
       .context = "appending to caught.log \"caught.log\" ({node}/caught.log)",
       .read_only = {"caught.log"}});
  // The log starts empty, so 20 bytes of the record fit before the write is stopped.
  add({.name = "disk full in the catch record",
       .before = catch_node_with_empty_files(),
       .message = "Disk full",
       .context = "appending to caught.log \"caught.log\" ({node}/caught.log)",
       .file_size_limit = 20});
  add({.name = "empty notice path",
       .before = configured(catch_node_with_empty_files(), "DOOR.SYS", "", "LOCKOUT.TXT"),
       .message = "Bad file name or number",
       .context = "writing the notice \"\" (relative to {node})"});
  // The configuration uses the DOS form, but read_only needs the name on disk, because chmod on
  // the host tells upper from lower case. The expected host path is that of the file found.
  add({.name = "notice read-only, found by its DOS form",
       .before = configured(with(catch_node_with_empty_files(), "Msgs/notice.txt", ""), "DOOR.SYS",
                            "MSGS\\NOTICE.TXT", "LOCKOUT.TXT"),
       .message = "Path/File access error",
       .context = "writing the notice \"MSGS\\NOTICE.TXT\" ({node}/Msgs/notice.txt)",
       .read_only = {"Msgs/notice.txt"}});
  // The catch record comes first and must fit into 100 bytes; the notice is a file of its own,
  // starts from 0 again and does not fit.
  add({.name = "disk full in the notice",
       .before = catch_node_with_empty_files(),
       .message = "Disk full",
       .context = "writing the notice \"NOTICE.TXT\" ({node}/NOTICE.TXT)",
       .file_size_limit = 100});
  add({.name = "lockout list in a missing folder",
       .before = configured(catch_node_with_empty_files(), "DOOR.SYS", "NOTICE.TXT",
                            "NODIR\\LOCKOUT.TXT"),
       .message = "Path not found",
       .context = "appending to the lockout list \"NODIR\\LOCKOUT.TXT\" (looked up in {node})"});
  add({.name = "lockout list locked by another program",
       .before = catch_node_with_empty_files(),
       .message = "Permission denied",
       .context = "appending to the lockout list \"LOCKOUT.TXT\" ({node}/LOCKOUT.TXT)",
       .locked = "LOCKOUT.TXT"});
  return cases;
}

std::string with_node(std::string text, const std::string& root) {
  for (std::size_t at = text.find(kNode); at != std::string::npos; at = text.find(kNode, at)) {
    text.replace(at, kNode.size(), root);
    at += root.size();
  }
  return text;
}

#ifndef _WIN32
// The built door on the real POSIX system: the other program's hold a flock, the full disk a
// file-size limit (tests/windows/both_builds_test.sh and failure_report_test.sh have the
// Windows door's copies of the report).
void run_case(const ContextCase& c) {
  SCOPED_TRACE(c.name);
  Node node;
  node.write_files(c.before);
  for (const std::string& name : c.read_only) ::chmod(node.path(name).c_str(), 0444);
  RunOptions options;
  options.file_size_limit = c.file_size_limit;
  RunResult result;
  {
    std::optional<HeldLock> lock;
    if (!c.locked.empty()) lock.emplace(node.path(c.locked), Hold::exclusive);
    result = node.run(c.arguments, options);
  }

  EXPECT_TRUE(result.exited) << "signal " << result.signal;
  const std::string report = report_line(c.message);
  // The console report is as ever: the context goes only where hosts log.
  const std::string output = with_location_masked(result.standard_output);
  EXPECT_EQ(output.substr(output.size() - std::min(output.size(), report.size() + 4)),
            "\r\n" + report + "\r\n");
  // A catch's line for the sysop comes first (the system-log tests check it).
  const std::string caught_line =
      output.find(kCaughtText) != std::string::npos ? std::string(kCaughtLineCut) : "";
  EXPECT_EQ(with_catch_lines_cut(with_location_masked(result.standard_error)),
            caught_line + "twincatch: " + report + "; " + with_node(c.context, node.root()) + "\n");
}

// One test per row: FailureContext/ReachableFailure.NamesItsStepAndFile/<the row's name>.
class ReachableFailure : public ::testing::TestWithParam<ContextCase> {};
TEST_P(ReachableFailure, NamesItsStepAndFile) { run_case(GetParam()); }
INSTANTIATE_TEST_SUITE_P(FailureContext, ReachableFailure, ::testing::ValuesIn(context_cases()),
                         RowName());

#endif

// The same rows in this process over the in-memory host, on both builds, the node at /node:
// another program's hold, a read-only file and a file that cannot grow are the memory host's,
// and the line reaches its system log as well as standard error.
void run_case_in_memory(const ContextCase& c) {
  SCOPED_TRACE(c.name);
  const std::string root = "/node";
  MemoryHost memory;
  memory.set_current_folder(root);
  for (const auto& [name, bytes] : c.before) memory.add_file(root + "/" + name, bytes);
  for (const std::string& name : c.read_only) memory.make_read_only(root + "/" + name);
  if (!c.locked.empty()) memory.hold(root + "/" + c.locked, true);
  if (c.file_size_limit >= 0) memory.limit_file_size(static_cast<std::uint64_t>(c.file_size_limit));
  std::string tail;
  for (const std::string& argument : c.arguments) tail += (tail.empty() ? "" : " ") + argument;

  const MemoryRun run = run_door_in_memory(memory, tail);

  EXPECT_NE(run.failure, 0);
  const std::string report = report_line(c.message);
  const std::string output = with_location_masked(memory.standard_output_bytes());
  EXPECT_EQ(output.substr(output.size() - std::min(output.size(), report.size() + 4)),
            "\r\n" + report + "\r\n");
  const std::string caught_line =
      output.find(kCaughtText) != std::string::npos ? std::string(kCaughtLineCut) : "";
  const std::string line = report + "; " + with_node(c.context, root);
  EXPECT_EQ(with_catch_lines_cut(with_location_masked(memory.standard_error_bytes())),
            caught_line + "twincatch: " + line + kMessageLineEnd);
  ASSERT_FALSE(memory.log().empty());
  EXPECT_EQ(memory.log().back().priority, textio::host::SystemLogPriority::error);
  EXPECT_EQ(with_location_masked(memory.log().back().message), line);
}

// One test per row: FailureContextInMemory/ReachableFailureInMemory.NamesItsStepAndFile/<row>.
class ReachableFailureInMemory : public ::testing::TestWithParam<ContextCase> {};
TEST_P(ReachableFailureInMemory, NamesItsStepAndFile) { run_case_in_memory(GetParam()); }
INSTANTIATE_TEST_SUITE_P(FailureContextInMemory, ReachableFailureInMemory,
                         ::testing::ValuesIn(context_cases()), RowName());

#ifndef _WIN32
// --- the system log --------------------------------------------------------------------

// A datagram socket of the test, which the door's runs see as /dev/log.
class LogReceiver {
 public:
  // A constructor cannot use the ASSERT macros, which return from the function, so failures are
  // recorded with ADD_FAILURE and the object is built all the same.
  LogReceiver() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "twincatch-log-XXXXXX").string();
    // mkdtemp() writes the chosen letters over the six X's in place, which is why the pattern is a
    // string of its own and becomes the folder's name only afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    directory_ = pattern;
    path_ = directory_ + "/log";
    // A datagram socket keeps message boundaries, so one recv() gives one log message.
    // SOCK_CLOEXEC keeps the programs under test from inheriting the receiving end.
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and its last byte is never copied to, so the path ends in a null.
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    // bind() is not tried when socket() has failed, so errno still belongs to the call that went
    // wrong.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ADD_FAILURE() << "socket at " << path_ << ": " << std::strerror(errno);
    }
  }
  ~LogReceiver() {
    // Closing a Unix socket leaves its file behind; removing the folder takes it along. The
    // error_code overload is used so that the destructor does not throw.
    if (fd_ >= 0) ::close(fd_);
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  // A copy would close the same descriptor twice and delete the folder while the other object
  // still uses it.
  LogReceiver(const LogReceiver&) = delete;
  LogReceiver& operator=(const LogReceiver&) = delete;

  const std::string& path() const { return path_; }

  // Every message received so far; the runs that sent them have ended.
  std::vector<std::string> messages() const {
    // Takes the messages out of the socket's queue, so a second call returns only what came after
    // the first. HelpAndVersionLogNothing relies on this.
    std::vector<std::string> received;
    char block[8192];
    for (;;) {
      // MSG_DONTWAIT makes an empty queue return -1 at once instead of blocking, and that ends the
      // loop. A result of 0 is an empty datagram, not the end, and is kept as an empty message.
      const ssize_t n = ::recv(fd_, block, sizeof block, MSG_DONTWAIT);
      if (n < 0) break;
      received.emplace_back(block, static_cast<std::size_t>(n));
    }
    return received;
  }

 private:
  std::string directory_;
  std::string path_;
  int fd_ = -1;
};

constexpr const char* kUnshare = "/usr/bin/unshare";

// Why no private mount namespace can be had here, or "" when it can: it needs root, unshare,
// and a root that is a mount point (in a chroot, or a container without the right to mount,
// unshare cannot make its mounts private).
std::string no_private_mount_namespace() {
  if (::geteuid() != 0) return "a private mount namespace needs root";
  if (::access(kUnshare, X_OK) != 0) return std::string(kUnshare) + " is not installed";
  Node probe;
  RunOptions options;
  options.binary = kUnshare;
  const RunResult result = probe.run({"--mount", "/bin/true"}, options);
  if (result.exited && result.exit_status == 0) return "";
  return "no private mount namespace here: " + result.standard_error;
}

// Runs the door in a private mount namespace whose /dev is an empty tmpfs but for /dev/log, a
// link to `receiver`. The door's standard streams are opened before, so they stay what `options`
// make them.
// The arguments of unshare that run `program` so (the one process, by its execs).
std::vector<std::string> with_system_log(const LogReceiver& receiver,
                                         const std::vector<std::string>& arguments,
                                         const std::vector<std::string>& program) {
  std::vector<std::string> command = {
      "--mount", "/bin/sh", "-c",
      "mount -t tmpfs twincatch-test /dev && ln -s \"$0\" /dev/log && exec \"$@\"",
      receiver.path()};
  command.insert(command.end(), program.begin(), program.end());
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

RunResult run_with_system_log(const Node& node, const LogReceiver& receiver,
                              std::vector<std::string> arguments, RunOptions options,
                              std::vector<std::string> program = {TWINCATCH_BINARY}) {
  options.binary = kUnshare;
  return node.run(with_system_log(receiver, arguments, program), options);
}

struct LogCase {
  std::string name = {};
  Files before = {};
  std::string standard_output = "/dev/null";
  std::string standard_error = "/dev/null";
  std::vector<std::string> read_only = {};
  // Each expected message: its priority (facility user: 11 err, 12 warning, 13 notice) and its
  // text, the report's location masked, {node} for the node.
  std::vector<std::pair<int, std::string>> messages = {};
};

void PrintTo(const LogCase& c, std::ostream* out) { *out << c.name; }

constexpr int kError = 11;
constexpr int kWarning = 12;
constexpr int kNotice = 13;

std::vector<LogCase> log_cases() {
  const std::string node_register = std::string(kNode) + "/numbers.dat";
  const std::string node_lockout = std::string(kNode) + "/LOCKOUT.TXT";
  const Caller jane;
  const std::string jane_record = new_user_record(jane).substr(0, new_user_record(jane).size() - 2);

  Files lockout_alias = catch_node_with_empty_files();
  Caller alias_e_tilde;
  alias_e_tilde.alias = "E~";
  lockout_alias["DOOR.SYS"] = drop_file(alias_e_tilde);

  // The phone on file at line 4 as the door counts lines (an LF CR inside a line ends none),
  // in a record longer than the log shows; an alias with bytes that act on a terminal.
  Files far_down = catch_node_with_empty_files();
  const std::string long_record = "214-555-0134 " + std::string(100, 'X');
  far_down["numbers.dat"] = "111-111-1111 A\r\n\r\nx\n\ry\r\n" + long_record + "\r\n";
  far_down["door.cfg"] = configuration("DOOR.SYS", "NOTICE.TXT", "LOCKOUT.TXT", "N");
  Caller escaped;
  escaped.alias = "J\x1b[2J\x7f";
  far_down["DOOR.SYS"] = drop_file(escaped);
  Caller escaped_shown = escaped;
  escaped_shown.alias = "J\\x1B[2J\\x7F";

  return {
      {.name = "a failure with both standard streams on /dev/null",
       .before = without(new_user_node(), "numbers.dat"),
       .messages = {{kError, report_line("File not found") +
                                 "; opening the register \"numbers.dat\" ({node}/numbers.dat)"}}},
      {.name = "a failure with standard output and standard error in one file",
       .before = without(new_user_node(), "DOOR.SYS"),
       .standard_output = "{node}/log",
       .standard_error = "{node}/log",
       .messages = {{kError, report_line("File not found") +
                                 "; opening the drop file \"DOOR.SYS\" ({node}/DOOR.SYS)"}}},
      {.name = "a new user: nothing", .before = new_user_node()},
      {.name = "a catch in lockout mode: the catch and the lockout, as notices",
       .before = catch_node_with_empty_files(),
       .messages = {{kNotice, caught_line(jane, node_register, 1, jane_record)},
                    {kNotice, locked_out_line(jane, "LOCKOUT.TXT", node_lockout)}}},
      {.name = "a catch far down the register: its line and the start of its record",
       .before = far_down,
       .messages = {{kNotice, caught_line(escaped_shown, node_register, 4,
                                          long_record.substr(0, 80) + "...")}}},
      {.name = "a catch whose record cannot be written: the catch, then the failure",
       .before = catch_node_with_empty_files(),
       .read_only = {"caught.log"},
       .messages = {{kNotice, caught_line(jane, node_register, 1, jane_record)},
                    {kError, report_line("Path/File access error") +
                                 "; appending to caught.log \"caught.log\" ({node}/caught.log)"}}},
      {.name = "a lockout-list entry that a name filter reads as a pattern",
       .before = lockout_alias,
       .messages = {{kNotice, caught_line(alias_e_tilde, node_register, 1, jane_record)},
                    {kNotice, locked_out_line(alias_e_tilde, "LOCKOUT.TXT", node_lockout)},
                    {kWarning,
                     "warning: appending to the lockout list \"LOCKOUT.TXT\" "
                     "({node}/LOCKOUT.TXT): the alias \"E~\" ends with '~' or '^' (read as "
                     "\"contains\" or \"begins with\"), and host name filters read such "
                     "characters as patterns: review the entry before the host acts on the "
                     "list"}}},
  };
}

// Every test of the system log runs its program in a private mount namespace: where none can
// be made, each skips and says why.
class SystemLog : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = no_private_mount_namespace();
    if (!missing.empty()) GTEST_SKIP() << missing;
  }
};

// One test per row: SystemLog/FailuresCatchesAndLockoutWarnings.AndNothingElse/<the row's name>.
class FailuresCatchesAndLockoutWarnings : public ::testing::TestWithParam<LogCase> {
 protected:
  void SetUp() override {
    const std::string missing = no_private_mount_namespace();
    if (!missing.empty()) GTEST_SKIP() << missing;
  }
};

TEST_P(FailuresCatchesAndLockoutWarnings, AndNothingElse) {
  const std::regex syslog_line(
      "<([0-9]+)>[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} "
      "twincatch\\[([0-9]+)\\]: (.*)");
  const LogCase& c = GetParam();
  Node node;
  node.write_files(c.before);
  for (const std::string& name : c.read_only) ::chmod(node.path(name).c_str(), 0444);
  const LogReceiver receiver;
  RunOptions options;
  options.standard_output = with_node(c.standard_output, node.root());
  options.standard_error = with_node(c.standard_error, node.root());
  const RunResult result = run_with_system_log(node, receiver, {"door.cfg"}, options);
  EXPECT_TRUE(result.exited && result.exit_status == 0) << result.standard_error;

  const std::vector<std::string> received = receiver.messages();
  ASSERT_EQ(received.size(), c.messages.size());
  for (std::size_t i = 0; i < received.size(); ++i) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(received[i], parts, syslog_line)) << received[i];
    EXPECT_EQ(std::stoi(parts[1]), c.messages[i].first);
    EXPECT_GT(std::stoi(parts[2]), 0);
    EXPECT_EQ(with_location_masked(parts[3].str()), with_node(c.messages[i].second, node.root()));
  }
}
INSTANTIATE_TEST_SUITE_P(SystemLog, FailuresCatchesAndLockoutWarnings,
                         ::testing::ValuesIn(log_cases()), RowName());

TEST_F(SystemLog, HelpAndVersionLogNothing) {
  Node node;
  node.write_files(new_user_node());
  const LogReceiver receiver;
  for (const char* option : {"--help", "-h", "--version"}) {
    const RunResult result = run_with_system_log(node, receiver, {option}, {});
    ASSERT_TRUE(result.exited && result.exit_status == 0)
        << option << ": " << result.standard_error;
    EXPECT_NE(result.standard_output, "") << option;
  }
  EXPECT_EQ(receiver.messages(), std::vector<std::string>{});
  // The same socket gets a failure's line, so the silence above is the door's.
  const RunResult failed = run_with_system_log(node, receiver, {"missing.cfg"}, {});
  ASSERT_TRUE(failed.exited) << failed.standard_error;
  EXPECT_EQ(receiver.messages().size(), 1u);
}

// A run that a request ends (a hang-up, a host's stop) is heard of in the system log too, as a
// warning with the request's name, at the local time, besides the line on standard error.
TEST_F(SystemLog, ARunEndedByARequestSaysSo) {
  using namespace std::chrono_literals;
  const std::regex syslog_line(
      "<12>([A-Z][a-z]{2} [ 0-9][0-9]) ([0-9]{2}):([0-9]{2}):([0-9]{2}) twincatch\\[([0-9]+)\\]: "
      "(.*)");
  for (const auto& [signal, name] :
       {std::pair{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}}) {
    SCOPED_TRACE(name);
    Node node;
    const Files before = new_user_node();
    node.write_files(before);
    // The run waits for the register, holding nothing, when the request comes.
    const HeldLock lock(node.path("numbers.dat"), Hold::exclusive, 5s);
    ASSERT_TRUE(lock.holding());
    const LogReceiver receiver;
    RunOptions options;
    options.binary = kUnshare;
    options.standard_error = node.outside("err");
    // A zone half an hour off the hour and without summer time: the stamp is the zone's.
    options.environment = {"TZ=Asia/Kolkata"};
    const pid_t door =
        node.start(with_system_log(receiver, {"door.cfg"}, {TWINCATCH_BINARY}), options);
    std::this_thread::sleep_for(500ms);
    const std::time_t sent = std::time(nullptr);
    ::kill(door, signal);
    EXPECT_EQ(Node::wait_for(door), 0);
    EXPECT_EQ(read_bytes(node.outside("err")), std::string("twincatch: ended by ") + name + "\n");
    const std::vector<std::string> messages = receiver.messages();
    ASSERT_EQ(messages.size(), 1u);
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(messages[0], parts, syslog_line)) << messages[0];
    EXPECT_EQ(parts[5].str(), std::to_string(door));
    EXPECT_EQ(parts[6].str(), std::string("ended by ") + name);
    // The stamp is the local clock's, as syslog(3) writes it: the date and a time within moments.
    constexpr std::time_t kKolkataOffset = 5 * 3600 + 30 * 60;
    const std::time_t there = sent + kKolkataOffset;
    std::tm local{};
    ::gmtime_r(&there, &local);
    char date[16];
    std::strftime(date, sizeof date, "%b %e", &local);
    EXPECT_EQ(parts[1].str(), date);
    const long stamped =
        std::stol(parts[2]) * 3600 + std::stol(parts[3]) * 60 + std::stol(parts[4]);
    const long clock = local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
    EXPECT_LE(std::labs(stamped - clock), 5L) << messages[0];
    expect_files(node, before);
  }
}

// twincatch-logon's own failures reach the system log under the door's ident, as the door's do.
TEST_F(SystemLog, LogonWrapperFailures) {
  const std::vector<std::string> wrapper = {"/bin/sh",
                                            TWINCATCH_SOURCE_DIR "/scripts/twincatch-logon"};
  const std::regex syslog_line(
      "<11>[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} (.*)twincatch(\\[[0-9]+\\])?: "
      "(.*)");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;  // {node} for the node; empty: nothing logged
  } cases[] = {
      {{"{node}/nonode/DOOR.SYS", "door.sys", "door.cfg"},
       "twincatch-logon: no drop file at {node}/nonode/DOOR.SYS"},
      {{"{node}/HOST.SYS", "{node}", "door.cfg"},
       "twincatch-logon: the copy's path {node} is a directory"},
      {{"{node}/HOST.SYS"},
       "twincatch-logon: usage: twincatch-logon [--first-call-only] [--phone-form=FORM] FROM TO "
       "CONFIG (FROM: the host's DOOR.SYS; TO: the drop-file path in CONFIG)"},
      {{"{node}/HOST.SYS", "door.sys", "door.cfg"},
       ""},  // a good call: the door records the caller
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Node node;
    node.write_file("door.cfg", configuration("door.sys", "NOTICE.TXT", "LOCKOUT.TXT", "N"));
    std::string host_drop_file = drop_file();
    for (std::size_t at; (at = host_drop_file.find("\r\n")) != std::string::npos;) {
      host_drop_file.replace(at, 2, "\n");  // as a host writes it on Linux
    }
    node.write_file("HOST.SYS", host_drop_file);
    node.write_file("numbers.dat", "");
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments)
      arguments.push_back(with_node(argument, node.root()));
    const LogReceiver receiver;
    RunOptions options;
    options.environment = {
        "PATH=" + std::filesystem::path(TWINCATCH_BINARY).parent_path().string() +
        ":/usr/bin:/bin"};
    const RunResult result = run_with_system_log(node, receiver, arguments, options, wrapper);
    ASSERT_TRUE(result.exited) << result.standard_error;
    const std::vector<std::string> received = receiver.messages();
    if (c.message.empty()) {
      EXPECT_EQ(result.exit_status, 0) << result.standard_error;
      EXPECT_EQ(received, std::vector<std::string>{});
      EXPECT_EQ(node.read_file("numbers.dat").substr(0, 12), "214-555-0134");
      continue;
    }
    const std::string expected = with_node(c.message, node.root());
    EXPECT_NE(result.exit_status, 0);
    EXPECT_EQ(result.standard_error, expected + "\n");
    ASSERT_EQ(received.size(), 1u);
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(received[0], parts, syslog_line)) << received[0];
    EXPECT_EQ(parts[3].str(), expected);
  }
}

// twincatch-notice's problems reach the system log under the door's ident, as errors.
TEST_F(SystemLog, NoticeProgramProblems) {
  const std::regex syslog_line(
      "<11>[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} twincatch\\[[0-9]+\\]: (.*)");
  Node node;
  node.write_file("NOTICE.TXT", notice(Caller{}));
  const LogReceiver receiver;
  const RunResult result = run_with_system_log(node, receiver, {"NOTICE.TXT", "DOOR.SYS"}, {},
                                               {TWINCATCH_NOTICE_BINARY});
  ASSERT_TRUE(result.exited) << result.standard_error;
  EXPECT_EQ(result.exit_status, 1);
  const std::string line =
      "twincatch-notice: File not found; opening the drop file \"DOOR.SYS\" (" +
      node.path("DOOR.SYS") + ")";
  EXPECT_EQ(result.standard_error, line + "\n");
  const std::vector<std::string> received = receiver.messages();
  ASSERT_EQ(received.size(), 1u);
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(received[0], parts, syslog_line)) << received[0];
  EXPECT_EQ(parts[1].str(), line);
}

#endif

// --- the text rules --------------------------------------------------------------------

TEST(FailureContext, TextForEachKindOfName) {
  struct Case {
    const char* name;
    textio::FailureContext context;
    std::string text;
  };
  // Members left out keep their defaults. Without has_file only the step is printed; a host path
  // goes before the folder; and with neither, or with an absolute name that did not resolve, the
  // parentheses are dropped.
  const Case cases[] = {
      {"nothing known yet", {}, ""},
      {"a step with no file yet", {.step = "starting"}, "starting"},
      {"a name that resolved",
       {.step = "opening it",
        .has_file = true,
        .name = "A.TXT",
        .host_path = "/b/A.TXT",
        .folder = "/b",
        .looked_up = true},
       "opening it \"A.TXT\" (/b/A.TXT)"},
      {"a name on no drive of this host: no folder",
       {.step = "opening it", .has_file = true, .name = "D:\\A.TXT", .looked_up = true},
       "opening it \"D:\\A.TXT\""},
      {"no working directory",
       {.step = "opening it", .has_file = true, .name = "A;TXT"},
       "opening it \"A;TXT\""},
      {"an absolute name with a drive that failed before the lookup",
       {.step = "opening it", .has_file = true, .name = "c:/A;TXT", .folder = "/b"},
       "opening it \"c:/A;TXT\""},
      {"a drive and a relative name",
       {.step = "opening it", .has_file = true, .name = "C:A;TXT", .folder = "/b"},
       "opening it \"C:A;TXT\" (relative to /b)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(textio::context_text(c.context), c.text) << c.name;
  }
}

TEST(FailureContext, LogSafeEscapesWhatWouldActInALogOrOnATerminal) {
  // The length of 11 is given because the text holds a null, at which a plain C string would end
  // after "a".
  EXPECT_EQ(textio::log_safe(std::string("a\0b\x1b[2J\r\nc\x7f", 11)),
            "a\\x00b\\x1B[2J\\x0D\\x0Ac\\x7F");
  // Both ends of the range, 128 and 159; the next check starts at A0, which is 160, the first byte
  // above it that is kept.
  EXPECT_EQ(textio::log_safe("\x80\x9f"), "\\x80\\x9F");  // the C1 controls
  // Everything else is kept: CP437 letters above 159, backslashes of DOS names, quotes.
  EXPECT_EQ(textio::log_safe("\xa0\xff C:\\BBS \"x\" ~^*?"), "\xa0\xff C:\\BBS \"x\" ~^*?");
}

}  // namespace
}  // namespace twincatch_test
