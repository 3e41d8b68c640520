/*
 * Runs a program as a child process in a fresh temporary folder and gives back its streams, its
 * end and the files it left, with helpers that hold locks and cut varying text out of reports. On
 * POSIX, run() and start() both go through spawn(), which prepares arguments and environment,
 * forks, redirects and executes; run() then waits under a deadline, while start() leaves the
 * process to poll(), kill() and wait_for(). The folder has two levels: the node itself, and the
 * scratch folder around it, where captured streams lie out of sight of files(). Once poll() or
 * wait_for() has reported a process's end, its id is used up and must not be passed on again.
 */
#include "tests/support/node.h"

#include <gtest/gtest.h>
#ifndef _WIN32  // Windows starts its runs in node_windows.cc
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

namespace twincatch_test {

namespace fs = std::filesystem;

namespace {

// The host's own separator, as the door's reports spell the paths it resolved.
constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);

#ifndef _WIN32
// Where the build found it, for this machine's architecture.
constexpr const char* kFaketimeLibrary = TWINCATCH_FAKETIME_LIBRARY;

// NAME=VALUE entries; a later entry replaces an earlier one of the same name.
void set_entry(std::vector<std::string>& environment, const std::string& entry) {
  // The '=' stays in the name, so that "TZ=UTC" is compared as "TZ=" and cannot match a longer
  // name such as "TZDIR=".
  const std::string name = entry.substr(0, entry.find('=') + 1);
  for (std::string& existing : environment) {
    if (existing.compare(0, name.size(), name) == 0) {
      existing = entry;
      return;
    }
  }
  environment.push_back(entry);
}

// A small fixed environment, so that runs do not depend on the caller's shell.
std::vector<std::string> run_environment(const RunOptions& options) {
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "TZ=UTC", "LC_ALL=C",
                                          "HOME=/nonexistent"};
  // Preloading a library into a sanitized binary trips its link-order check.
  std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
  // The child gets just what is listed here, so the caller's sanitizer options have to be carried
  // over by hand.
  if (const char* inherited = ::getenv("ASAN_OPTIONS")) asan += std::string(":") + inherited;
  set_entry(environment, asan);
  if (const char* ubsan = ::getenv("UBSAN_OPTIONS")) {
    set_entry(environment, std::string("UBSAN_OPTIONS=") + ubsan);
  }
  if (!options.faketime.empty()) {
    set_entry(environment, std::string("LD_PRELOAD=") + kFaketimeLibrary);
    set_entry(environment, "FAKETIME=" + options.faketime);
    set_entry(environment, "FAKETIME_DONT_FAKE_MONOTONIC=1");
    set_entry(environment, "FAKETIME_NO_CACHE=1");
  }
  // These come last so that a test can replace any entry set above, the fake clock's included.
  for (const std::string& entry : options.environment) set_entry(environment, entry);
  return environment;
}

// In the child: `fd` from `path`; exits with 127 when it cannot be opened.
void redirect(int fd, const std::string& path, int flags) {
  const int opened = ::open(path.c_str(), flags, 0644);
  // _exit leaves without running the exit handlers or flushing the stream buffers that the child
  // copied from the test process. The parent sees this as an ordinary exit with status 127.
  if (opened < 0 || ::dup2(opened, fd) < 0) ::_exit(127);
  // When open already returned `fd`, dup2 changed nothing and closing would lose the stream just
  // set up.
  if (opened != fd) ::close(opened);
}
#endif

}  // namespace

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields no characters, so the result is "" and no failure is
  // raised.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#ifndef _WIN32
Node::Node() {
  std::string pattern = (fs::temp_directory_path() / "twincatch-node-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
  }
  // mkdtemp writes the chosen name over the X's in place, so the pattern is copied after the call.
  scratch_ = pattern;
  root_ = scratch_ + "/node";
  fs::create_directory(root_);
}
#endif

Node::~Node() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  // The door may leave read-only files behind; removal only needs the directories writable.
  fs::remove_all(scratch_, ignored);
}

std::string Node::path(std::string_view relative) const {
  return relative.empty() ? root_ : root_ + kSeparator + std::string(relative);
}

void Node::write_file(std::string_view relative, std::string_view bytes) const {
  const fs::path target = path(relative);
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << target;
}

void Node::write_files(const std::map<std::string, std::string>& files) const {
  for (const auto& [relative, bytes] : files) write_file(relative, bytes);
}

void Node::make_directory(std::string_view relative) const {
  fs::create_directories(path(relative));
}

bool Node::exists(std::string_view relative) const {
  std::error_code ignored;
  return fs::exists(path(relative), ignored);
}

std::string Node::read_file(std::string_view relative) const {
  if (!fs::is_regular_file(path(relative))) {
    ADD_FAILURE() << "no file " << relative << " in the node";
    return {};
  }
  return read_bytes(path(relative));
}

std::map<std::string, std::string> Node::files() const {
  std::map<std::string, std::string> found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root_)) {
    if (!entry.is_regular_file()) continue;
    // The generic form has '/' on either platform, so one table of expected names serves both.
    // Folders are passed over, which means an empty one does not show up in the result.
    found[fs::relative(entry.path(), root_).generic_string()] = read_bytes(entry.path().string());
  }
  return found;
}

std::string Node::outside(std::string_view name) const {
  return scratch_ + kSeparator + std::string(name);
}

#ifndef _WIN32

// Index 0 is the read end and 1 the write end, as pipe() fills them; -1 marks an end that is not
// open.
struct Node::Pipes {
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
};

// Returns the child's id, or a negative value when fork fails. With `pipes`, a stream that has no
// path of its own in the options goes to its pipe; a named path still wins. Strings and pointer
// arrays are built before the fork, which leaves the child little to do but system calls.
pid_t Node::spawn(const std::vector<std::string>& arguments, const RunOptions& options,
                  const Pipes* pipes) const {
  const std::string binary = options.binary.empty() ? TWINCATCH_BINARY : options.binary;
  const std::string out_path =
      options.standard_output.empty() ? outside("stdout") : options.standard_output;
  const std::string err_path =
      options.standard_error.empty() ? outside("stderr") : options.standard_error;
  if (!options.faketime.empty() && (*kFaketimeLibrary == '\0' || !fs::exists(kFaketimeLibrary))) {
    ADD_FAILURE() << "libfaketime is not installed (apt-get install libfaketime, then configure "
                     "again); looked for: '"
                  << kFaketimeLibrary << "'";
  }

  // The program's own name, so that a helper (unshare, setpriv) names itself in its messages.
  std::vector<std::string> argv_text = {fs::path(binary).filename().string()};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  // These pointers lead into the strings of argv_text, and those of envp into env_text, so neither
  // vector may change once they are taken.
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = run_environment(options);
  std::vector<char*> envp;
  for (std::string& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string directory = path(options.directory);

  const pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return child;
  }
  if (child != 0) return child;

  // From here on only the child runs, and it must end in execve or _exit: returning would let a
  // second copy of the test program carry on.
  redirect(0, options.standard_input, O_RDONLY);
  if (pipes != nullptr && options.standard_output.empty()) {
    ::dup2(pipes->out[1], 1);
  } else {
    redirect(1, out_path, O_WRONLY | O_CREAT | O_TRUNC);
  }
  if (pipes != nullptr && options.standard_error.empty()) {
    ::dup2(pipes->err[1], 2);
  } else {
    redirect(2, err_path, O_WRONLY | O_CREAT | O_TRUNC);
  }
  // Streams 1 and 2 hold their own copies by now. The originals are closed so that the executed
  // program does not inherit spare ends, which could keep a pipe from reaching its end.
  if (pipes != nullptr) {
    for (int fd : {pipes->out[0], pipes->out[1], pipes->err[0], pipes->err[1]}) ::close(fd);
  }
  // The folder changes after the streams are opened: a relative stream path is resolved from the
  // test's folder, but a relative program path from the run's folder.
  if (::chdir(directory.c_str()) != 0) ::_exit(127);
  // An ignored signal stays ignored across execve, so the program gets an error from write instead
  // of being killed. Setting the hard limit along with the soft one keeps an ordinary program from
  // raising it again.
  if (options.file_size_limit >= 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                       static_cast<rlim_t>(options.file_size_limit)};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
  }
  ::execve(binary.c_str(), argv.data(), envp.data());
  ::_exit(127);
}

int Node::wait_for(Process process) {
  int status = 0;
  // waitpid reads 0 and negative ids as "any child" of some group, so the -1 of a failed start()
  // must not reach it.
  if (process <= 0 || ::waitpid(process, &status, 0) != process) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<Node::Ended> Node::poll(Process process) {
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(process, &status, WNOHANG);
  } while (done < 0 && errno == EINTR);
  // With WNOHANG, 0 means the child is still running. Any other answer ends the polling, so an
  // error gives an Ended with both flags false instead of leaving a caller in its loop.
  if (done == 0) return std::nullopt;
  Ended ended;
  if (done != process) {
    ADD_FAILURE() << "waitpid " << process << ": " << std::strerror(errno);
    return ended;
  }
  ended.exited = WIFEXITED(status);
  ended.exit_status = ended.exited ? WEXITSTATUS(status) : -1;
  ended.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  return ended;
}

void Node::kill(Process process) {
  // For kill, 0 means the caller's whole process group and -1 every process it may signal, so a
  // failed start() must be stopped here.
  if (process > 0) ::kill(process, SIGKILL);
}

Node::Process Node::start(const std::vector<std::string>& arguments,
                          const RunOptions& options) const {
  RunOptions unlimited = options;
  // Nothing drains pipes for a started process, so its output goes to files, and a size limit
  // would cut those short as well.
  unlimited.file_size_limit = -1;
  return spawn(arguments, unlimited, nullptr);
}

RunResult Node::run(const std::vector<std::string>& arguments, const RunOptions& options) const {
  // Under a file size limit the captured streams go through pipes, which the limit spares.
  const bool piped = options.file_size_limit >= 0;
  Pipes pipes;
  int* out_pipe = pipes.out;
  int* err_pipe = pipes.err;
  if (piped && (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0)) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  const pid_t child = spawn(arguments, options, piped ? &pipes : nullptr);
  if (child < 0) return {};

  RunResult result;
  std::string piped_output;
  std::string piped_error;
  // The parent has to give up its write ends, or read would never report the end of a pipe.
  // Non-blocking reads let the loop below return to the child and the deadline when a pipe is
  // empty.
  if (piped) {
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    for (int fd : {out_pipe[0], err_pipe[0]}) ::fcntl(fd, F_SETFL, O_NONBLOCK);
  }
  // Takes what the pipes hold now; closes a pipe at its end.
  auto drain = [&] {
    if (!piped) return;
    char block[4096];
    for (auto [fd, text] : {std::pair{&out_pipe[0], &piped_output}, {&err_pipe[0], &piped_error}}) {
      while (*fd >= 0) {
        const ssize_t n = ::read(*fd, block, sizeof block);
        if (n > 0) {
          // An interrupted read is tried again. An empty pipe gives EAGAIN and stays open for the
          // next round, while 0 means its end: it is closed and set to -1, so later rounds skip
          // it.
          text->append(block, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          if (n == 0) {
            ::close(*fd);
            *fd = -1;
          }
          break;
        }
      }
    }
  };
  int status = 0;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  for (;;) {
    // Draining in every round matters, since a child that fills a pipe blocks in write and would
    // never exit.
    drain();
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) {
      ADD_FAILURE() << "waitpid: " << std::strerror(errno);
      return result;
    }
    // The flag makes the kill happen once. The loop then goes on until waitpid has collected the
    // child, so a timed-out run normally reports SIGKILL as its signal.
    if (!result.timed_out && std::chrono::steady_clock::now() > deadline) {
      result.timed_out = true;
      ::kill(child, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (piped) {
    // The child is gone: what is left in the pipes ends at their end.
    for (int fd : {out_pipe[0], err_pipe[0]}) {
      // Blocking mode comes back so that the last drain reads up to the end of each pipe. An end
      // already closed is -1 and is left alone.
      if (fd >= 0) ::fcntl(fd, F_SETFL, 0);
    }
    drain();
  }
  result.exited = WIFEXITED(status);
  result.exit_status = result.exited ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.standard_output =
      piped && options.standard_output.empty()
          ? piped_output
          : read_bytes(options.standard_output.empty() ? outside("stdout")
                                                       : options.standard_output);
  result.standard_error =
      piped && options.standard_error.empty()
          ? piped_error
          : read_bytes(options.standard_error.empty() ? outside("stderr") : options.standard_error);
  return result;
}

// Forks a child that takes the lock and sits on it. The `ready` pipe brings back one byte, 'y' or
// 'n', so the constructor returns after the attempt has been made; nothing is written to
// `release`, whose closing is the signal to let go. The lock ends with the child.
HeldLock::HeldLock(const std::string& path, Hold hold, std::chrono::milliseconds let_go_after) {
  int ready[2];
  int release[2];
  if (::pipe(ready) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  if (::pipe(release) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    ::close(ready[0]);
    ::close(ready[1]);
    return;
  }
  holder_ = ::fork();
  // The child must close its copy of the release pipe's write end: while it held one itself, poll
  // could not see the other end close.
  if (holder_ == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    // An fcntl write lock needs a descriptor open for writing; flock does not, so a read-only file
    // can be held too.
    const int fd = ::open(path.c_str(), hold == Hold::record ? O_RDWR : O_RDONLY);
    // Start and length stay zero, and a length of zero reaches to the end of the file however far
    // it grows.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    // F_SETLK gives up at once when another process has the lock, whereas flock without LOCK_NB
    // waits for it. After a failed open both calls fail on the descriptor -1 and the answer is
    // 'n'.
    const bool locked = hold == Hold::record
                            ? ::fcntl(fd, F_SETLK, &whole) == 0
                            : ::flock(fd, hold == Hold::exclusive ? LOCK_EX : LOCK_SH) == 0;
    const char ok = fd >= 0 && locked ? 'y' : 'n';
    (void)!::write(ready[1], &ok, 1);
    // Until the time is up or the other end closes.
    pollfd wait{release[0], POLLIN, 0};
    ::poll(&wait, 1, static_cast<int>(let_go_after.count()));
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  if (holder_ < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    ::close(ready[0]);
    ::close(release[1]);
    return;
  }
  release_ = release[1];
  // Should the child die before it answers, read finds the end of the pipe and this 'n' stands.
  char ok = 'n';
  (void)!::read(ready[0], &ok, 1);
  ::close(ready[0]);
  holding_ = ok == 'y';
  if (!holding_) ADD_FAILURE() << "cannot lock " << path;
}

// Finds out by trying: it runs `binary --version` through setpriv in a node of its own and takes
// exit status 0 as proof. The text returned otherwise prefers what the program wrote on standard
// error over its bare exit status.
std::string not_runnable_as_other_user(const std::string& binary) {
  if (::access(kSetpriv, X_OK) != 0) {
    return std::string("no ") + kSetpriv + " to run " + binary + " as user " + kOtherUser;
  }
  Node probe;
  RunOptions options;
  options.binary = kSetpriv;
  const std::string id = kOtherUser;
  const RunResult result =
      probe.run({"--reuid=" + id, "--regid=" + id, "--clear-groups", binary, "--version"}, options);
  if (result.exited && result.exit_status == 0) return "";
  return binary + " cannot be run as user " + id + " here: " +
         (result.standard_error.empty() ? "exit status " + std::to_string(result.exit_status)
                                        : result.standard_error);
}

HeldLock::~HeldLock() {
  // Closing this end wakes the child's poll. Waiting for the child afterwards means that its lock
  // is gone when the destructor returns, so the next step of a test cannot run into it.
  if (release_ >= 0) ::close(release_);
  if (holder_ > 0) ::waitpid(holder_, nullptr, 0);
}
#endif

std::string testdata(std::string_view relative) {
  const std::string path = std::string(TWINCATCH_TESTDATA) + "/" + std::string(relative);
  if (!fs::is_regular_file(path)) ADD_FAILURE() << "no test data " << path;
  return read_bytes(path);
}

std::string with_location_masked(std::string_view output) {
  static const std::regex location(" at address [0-9A-F]{4}:[0-9A-F]{4}");
  return std::regex_replace(std::string(output), location, " at address XXXX:XXXX");
}

std::string with_context_cut(std::string_view standard_error) {
  // The classes take X as well as hex digits, so this works before or after masking: " at address
  // 1A2B:0003; step" becomes " at address 1A2B:0003".
  static const std::regex context("( at address [0-9A-FX]{4}:[0-9A-FX]{4}); [^\n]*");
  return std::regex_replace(std::string(standard_error), context, "$1");
}

std::string with_catch_lines_cut(std::string_view standard_error) {
  // With multiline, ^ matches at the start of each line and not just of the text. A matching line
  // is replaced by a fixed one, so the number and order of such lines still count in a comparison.
  static const std::regex caught("^twincatch: caught: [^\n]*\n", std::regex::multiline);
  static const std::regex locked_out("^twincatch: locked out: [^\n]*\n", std::regex::multiline);
  std::string cut =
      std::regex_replace(std::string(standard_error), caught, std::string(kCaughtLineCut));
  return std::regex_replace(cut, locked_out, std::string(kLockedOutLineCut));
}

std::string without_catch_lines(std::string_view standard_error) {
  static const std::regex lines("^twincatch: (caught|locked out): [^\n]*\n", std::regex::multiline);
  return std::regex_replace(std::string(standard_error), lines, "");
}

void expect_files(const Node& node, const std::map<std::string, std::string>& expected) {
  const std::map<std::string, std::string> actual = node.files();
  std::vector<std::string> actual_names, expected_names;
  for (const auto& entry : actual) actual_names.push_back(entry.first);
  for (const auto& entry : expected) expected_names.push_back(entry.first);
  // Both maps are sorted, so the name lists line up. A missing or extra file is reported here, and
  // the loop below skips missing ones instead of failing a second time.
  EXPECT_EQ(actual_names, expected_names);
  for (const auto& [name, bytes] : expected) {
    const auto found = actual.find(name);
    if (found != actual.end()) {
      EXPECT_EQ(found->second, bytes) << name;
    }
  }
}

}  // namespace twincatch_test
