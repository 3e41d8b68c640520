#pragma once
// A node directory for end-to-end runs of the built door: a fresh temporary directory, files
// with exact bytes, one run of the binary there with its standard streams in files, and the
// files read back.

#ifndef _WIN32
#include <sys/types.h>
#endif

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
struct _PROCESS_INFORMATION;  // windows.h's PROCESS_INFORMATION
#endif

namespace twincatch_test {

// Whether RunOptions::file_size_limit can be had: POSIX has RLIMIT_FSIZE, Windows nothing alike.
#ifdef _WIN32
inline constexpr bool kRunsCanLimitFileSize = false;
#else
inline constexpr bool kRunsCanLimitFileSize = true;
#endif

struct RunOptions {
  // A FAKETIME value for libfaketime, e.g. "@2001-03-07 14:05:00" (the clock starts there and
  // runs) or "2001-03-07 23:59:59.75" (frozen). Empty: the real clock.
  std::string faketime;
  // Directory of the run, relative to the node; empty: the node itself.
  std::string directory;
  // Extra NAME=VALUE entries; they replace entries of the same name.
  std::vector<std::string> environment;
  // Where the standard streams come from and go. Empty output paths: files outside the node,
  // whose bytes the result gives back.
  std::string standard_input = "/dev/null";
  std::string standard_output;
  std::string standard_error;
  // The program to run; empty: the door built with these tests.
  std::string binary;
  // Largest file the run may write (RLIMIT_FSIZE, with SIGXFSZ ignored so that the write
  // itself fails, as on a full disk); negative: no limit.
  long long file_size_limit = -1;
  // A run still going after this long is killed (and reported as killed).
  int timeout_seconds = 30;
};

struct RunResult {
  bool exited = false;   // ended by itself, with exit_status
  int exit_status = -1;  // meaningful when exited
  int signal = 0;        // the signal that ended it, when it did not exit
  bool timed_out = false;
  std::string standard_output;
  std::string standard_error;
};

class Node {
 public:
  Node();
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // Absolute path of the node directory, and of a path relative to it.
  const std::string& root() const { return root_; }
  std::string path(std::string_view relative) const;

  // Writes `bytes` exactly, creating the directories on the way.
  void write_file(std::string_view relative, std::string_view bytes) const;
  // Writes each file of `files` (path relative to the node, bytes) as write_file does.
  void write_files(const std::map<std::string, std::string>& files) const;
  void make_directory(std::string_view relative) const;
  bool exists(std::string_view relative) const;
  // The file's bytes; a missing file fails the current test and gives "".
  std::string read_file(std::string_view relative) const;
  // Every regular file under the node, by its path relative to the node ("a/b.txt").
  std::map<std::string, std::string> files() const;

  // A path beside the node, for what the run must not see (e.g. its captured streams).
  std::string outside(std::string_view name) const;

  // Runs the program with `arguments` after its name, in the node.
  RunResult run(const std::vector<std::string>& arguments, const RunOptions& options = {}) const;

#ifdef _WIN32
  using Process = void*;  // the started process's handle
#else
  using Process = pid_t;
#endif
  // Starts the program as run() does and returns its process without waiting for it. The
  // standard streams go to files only; `file_size_limit` and `timeout_seconds` are left out, and
  // on Windows `faketime` too.
  Process start(const std::vector<std::string>& arguments, const RunOptions& options = {}) const;
  // Waits for a process start() gave; its exit status, or -1 when it did not end by itself.
  static int wait_for(Process process);

  // How a process start() gave came to its end.
  struct Ended {
    bool exited = false;   // by itself, with exit_status
    int exit_status = -1;  // meaningful when exited
    bool killed = false;   // by kill()
  };
  // Without waiting: the process's end once it has ended (the process is then gone, and is
  // not asked about again), nothing while it runs.
  static std::optional<Ended> poll(Process process);
  // Ends the process at once, no code of its own running on the way out, as a crash or a cut
  // of power ends a node: SIGKILL on POSIX, TerminateProcess on Windows. poll() says when it
  // has gone.
  static void kill(Process process);

 private:
#ifdef _WIN32
  bool create(const std::vector<std::string>& arguments, const RunOptions& options,
              const std::string& out_path, const std::string& err_path,
              ::_PROCESS_INFORMATION* process) const;
#else
  struct Pipes;
  pid_t spawn(const std::vector<std::string>& arguments, const RunOptions& options,
              const Pipes* pipes) const;
#endif

  std::string scratch_;  // holds the node and the captured output, removed at the end
  std::string root_;
};

// A flock, shared or exclusive; or an exclusive record lock (fcntl) of the whole file, as an NFS
// server holds for a client that locked the file.
enum class Hold { shared, exclusive, record };

// Another program's hold on a file, as another node's door holds one while it appends: taken
// when this is made, let go after `let_go_after` or when this ends, whichever comes first. On
// POSIX a flock (or a record lock) of a child process; on Windows the file opened by another
// program (tests/windows/hold_file.cc) without sharing (exclusive) or sharing it with readers
// only (shared). Windows has no counterpart of the record lock here.
class HeldLock {
 public:
  HeldLock(const std::string& path, Hold hold,
           std::chrono::milliseconds let_go_after = std::chrono::hours(1));
  ~HeldLock();
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

  // The lock was taken (the test cannot go on without it).
  bool holding() const { return holding_; }

 private:
#ifdef _WIN32
  void* holder_ = nullptr;  // the holding program's process
#else
  pid_t holder_ = -1;
  int release_ = -1;  // closed to let go at once
#endif
  bool holding_ = false;
};

#ifndef _WIN32
// The user root's tests run a program as, so that file modes bind it: nobody, 65534.
inline constexpr const char* kOtherUser = "65534";
inline constexpr const char* kSetpriv = "/usr/bin/setpriv";

// Why `binary` cannot be run here as kOtherUser through setpriv (no setpriv, or the user cannot
// reach the build), or "" when it can; `binary` must answer --version.
std::string not_runnable_as_other_user(const std::string& binary);
#endif

// The bytes of a file at `path`; "" when there is none.
std::string read_bytes(const std::string& path);

// The bytes of a file under testdata/.
std::string testdata(std::string_view relative);

// Replaces each report location " at address XXXX:XXXX" (upper-case hex digits) with the
// literal text " at address XXXX:XXXX", so that outputs compare exactly.
std::string with_location_masked(std::string_view output);

// A copy of a report on standard error without the step and file that follow the report on
// its line (tests/failure_context_test.cc checks those).
std::string with_context_cut(std::string_view standard_error);

// The lines a catch and a lockout give the sysop, as standard error gets them, with what
// follows "caught: " and "locked out: " cut (tests/failure_context_test.cc checks those).
std::string with_catch_lines_cut(std::string_view standard_error);
// Standard error without those lines: what it says of failures and warnings.
std::string without_catch_lines(std::string_view standard_error);
inline constexpr std::string_view kCaughtLineCut = "twincatch: caught: (cut)\n";
inline constexpr std::string_view kLockedOutLineCut = "twincatch: locked out: (cut)\n";

// Exactly these files, with exactly these bytes, one comparison per file for readable diffs.
void expect_files(const Node& node, const std::map<std::string, std::string>& expected);

}  // namespace twincatch_test
