// Runs of the door on Windows (under wine in this build): a node folder, the program started
// with CreateProcessW and its standard streams in files.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "tests/support/node.h"

namespace twincatch_test {

namespace fs = std::filesystem;

namespace {

// The explicit length keeps a terminating null out of both the count and the result, so the text
// can be joined to others. Empty text returns early because MultiByteToWideChar refuses a length
// of 0.
std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int needed = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(needed), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, result.data(), needed);
  return result;
}

// One argument as the C runtime splits a command line back into arguments.
std::wstring quoted(const std::wstring& argument) {
  // Backslashes are literal unless a quote follows them, so C:\BBS passes unchanged. An empty
  // argument needs its pair of quotes, or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and one more escapes the quote itself: one backslash
    // and a quote become three backslashes and a quote. Before another character the run is copied
    // as it stands.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  // The closing quote comes next, so trailing backslashes are doubled. Otherwise an argument such
  // as "my dir\" would escape that quote and swallow the arguments after it.
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

// This process's environment with `entries` (NAME=VALUE) put in, as a block.
std::wstring environment_block(const std::vector<std::string>& entries) {
  std::vector<std::wstring> environment;
  if (wchar_t* block = ::GetEnvironmentStringsW()) {
    // The block is a run of null-terminated strings ended by an empty one, hence the step of one
    // past each terminator.
    for (const wchar_t* at = block; *at != L'\0'; at += std::wcslen(at) + 1) {
      environment.emplace_back(at);
    }
    ::FreeEnvironmentStringsW(block);
  }
  for (const std::string& entry : entries) {
    const std::wstring text = wide(entry);
    // A per-drive folder's name begins with its own '=' ("=C:=C:\\BBS").
    const std::wstring name = text.substr(0, text.find(L'=', 1) + 1);
    bool replaced = false;
    for (std::wstring& existing : environment) {
      // The name includes its '=', so an entry for PATH= replaces Path= but leaves PATHEXT= alone.
      // Case is ignored, as Windows does for variable names.
      if (_wcsnicmp(existing.c_str(), name.c_str(), name.size()) == 0) {
        existing = text;
        replaced = true;
      }
    }
    if (!replaced) environment.push_back(text);
  }
  std::wstring block;
  for (const std::wstring& entry : environment) {
    block += entry;
    block += L'\0';
  }
  block += L'\0';
  return block;
}

// The security attributes make the handle inheritable, which the child needs to use it as a
// standard stream. An output file is emptied if it exists; an input file must already exist.
HANDLE inheritable(const std::string& path, bool input) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const std::wstring name = path == "/dev/null" ? std::wstring(L"NUL") : wide(path);
  return ::CreateFileW(name.c_str(), input ? GENERIC_READ : GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       input ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The child inherits this process's Unix environment under wine, not the block it is given:
// the fake time goes through the file that libfaketime reads on every clock query.
class FakeTime {
 public:
  explicit FakeTime(const std::string& value) {
    if (value.empty()) return;
    wchar_t unix_path[MAX_PATH];
    const DWORD got = ::GetEnvironmentVariableW(L"FAKETIME_TIMESTAMP_FILE", unix_path, MAX_PATH);
    // A result of MAX_PATH or more is the size needed, not a length copied, so the buffer can't be
    // used. path_ then stays empty and the destructor writes nothing.
    if (got == 0 || got >= MAX_PATH) {
      ADD_FAILURE()
          << "no FAKETIME_TIMESTAMP_FILE: run the tests through tests/windows/wine-run.sh";
      return;
    }
    // Wine maps drive Z: to the Unix root, so /tmp/clock is opened as Z:/tmp/clock.
    path_ = L"Z:" + std::wstring(unix_path, got);
    write(value);
  }
  ~FakeTime() {
    if (!path_.empty()) write("");  // the real clock again
  }
  FakeTime(const FakeTime&) = delete;
  FakeTime& operator=(const FakeTime&) = delete;

 private:
  void write(const std::string& value) const {
    std::ofstream out(fs::path(path_), std::ios::binary | std::ios::trunc);
    out << value;
  }
  std::wstring path_;
};

}  // namespace

// Tries up to 100 random names. create_directory gives false for a folder that already exists, so
// one left by another run is never adopted. The node is a subfolder of the scratch folder, which
// leaves room beside it for captured streams.
Node::Node() {
  std::random_device seed;
  for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "twincatch-node-%08x", static_cast<unsigned>(seed()));
    const fs::path scratch = fs::temp_directory_path() / name;
    std::error_code error;
    if (fs::create_directory(scratch, error)) {
      scratch_ = scratch.string();
      root_ = scratch_ + "\\node";
      fs::create_directory(root_);
    }
  }
  if (root_.empty()) ADD_FAILURE() << "no scratch folder in " << fs::temp_directory_path();
}

// Creates the process of a run, its standard streams in the files named; false when it could
// not be made.
bool Node::create(const std::vector<std::string>& arguments, const RunOptions& options,
                  const std::string& out_path, const std::string& err_path,
                  PROCESS_INFORMATION* process) const {
  const std::string binary = options.binary.empty() ? TWINCATCH_BINARY : options.binary;
  std::wstring command_line = L"twincatch";
  for (const std::string& argument : arguments) command_line += L" " + quoted(wide(argument));
  std::wstring environment = environment_block(options.environment);
  const std::wstring directory = wide(path(options.directory));
  const std::wstring program = wide(binary);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inheritable(options.standard_input, true);
  startup.hStdOutput = inheritable(out_path, false);
  startup.hStdError = inheritable(err_path, false);
  // Wine under a heavy load now and then fails to make a process with ERROR_INTERNAL_ERROR,
  // before any of the program runs: that start is tried again, a few times.
  BOOL started = FALSE;
  DWORD error = 0;
  for (int attempt = 0; attempt < 4 && !started; ++attempt) {
    if (attempt > 0) ::Sleep(50);
    started = ::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                               CREATE_UNICODE_ENVIRONMENT, environment.data(), directory.c_str(),
                               &startup, process);
    error = started ? 0 : ::GetLastError();
    if (error != ERROR_INTERNAL_ERROR) break;
  }
  for (HANDLE stream : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    if (stream != INVALID_HANDLE_VALUE) ::CloseHandle(stream);
  }
  if (!started) ADD_FAILURE() << "CreateProcessW " << binary << ": error " << error;
  return started != FALSE;
}

Node::Process Node::start(const std::vector<std::string>& arguments,
                          const RunOptions& options) const {
  const std::string out_path =
      options.standard_output.empty() ? scratch_ + "\\stdout" : options.standard_output;
  const std::string err_path =
      options.standard_error.empty() ? scratch_ + "\\stderr" : options.standard_error;
  PROCESS_INFORMATION process{};
  if (!create(arguments, options, out_path, err_path, &process)) return nullptr;
  ::CloseHandle(process.hThread);
  return process.hProcess;
}

int Node::wait_for(Process process) {
  if (process == nullptr) return -1;
  ::WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  const BOOL got = ::GetExitCodeProcess(process, &code);
  ::CloseHandle(process);
  return got ? static_cast<int>(code) : -1;
}

// The exit code kill() gives a process: no program of the build ends with it by itself.
constexpr DWORD kKilledExitCode = 0xDEAD;

std::optional<Node::Ended> Node::poll(Process process) {
  if (::WaitForSingleObject(process, 0) == WAIT_TIMEOUT) return std::nullopt;
  Ended ended;
  DWORD code = 0;
  if (!::GetExitCodeProcess(process, &code)) {
    ADD_FAILURE() << "GetExitCodeProcess: error " << ::GetLastError();
  } else if (code == kKilledExitCode) {
    ended.killed = true;
  } else {
    ended.exited = true;
    ended.exit_status = static_cast<int>(code);
  }
  ::CloseHandle(process);
  return ended;
}

void Node::kill(Process process) {
  if (process != nullptr) ::TerminateProcess(process, kKilledExitCode);
}

RunResult Node::run(const std::vector<std::string>& arguments, const RunOptions& options) const {
  RunResult result;
  if (options.file_size_limit >= 0) {
    ADD_FAILURE() << "no file-size limit on Windows (kRunsCanLimitFileSize)";
    return result;
  }
  const std::string out_path =
      options.standard_output.empty() ? scratch_ + "\\stdout" : options.standard_output;
  const std::string err_path =
      options.standard_error.empty() ? scratch_ + "\\stderr" : options.standard_error;
  PROCESS_INFORMATION process{};
  const FakeTime clock(options.faketime);
  if (!create(arguments, options, out_path, err_path, &process)) return result;
  const DWORD waited =
      ::WaitForSingleObject(process.hProcess, static_cast<DWORD>(options.timeout_seconds) * 1000);
  if (waited != WAIT_OBJECT_0) {
    result.timed_out = true;
    ::TerminateProcess(process.hProcess, 1);
    ::WaitForSingleObject(process.hProcess, INFINITE);
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  result.exited = !result.timed_out;
  result.exit_status = result.exited ? static_cast<int>(code) : -1;
  result.standard_output = read_bytes(out_path);
  result.standard_error = read_bytes(err_path);
  return result;
}

HeldLock::HeldLock(const std::string& path, Hold hold, std::chrono::milliseconds let_go_after) {
  if (hold == Hold::record) {
    ADD_FAILURE() << "no record lock on Windows";
    return;
  }
  // The holder says it holds the file by making this one, outside the node (whose files the
  // tests compare).
  std::random_device seed;
  const std::string ready =
      (fs::temp_directory_path() /
       ("twincatch-held-" + std::to_string(seed()) + "-" + std::to_string(seed())))
          .string();
  std::error_code ignored;
  std::wstring command_line =
      L"hold_file " + quoted(wide(path)) + L" " + std::to_wstring(let_go_after.count() / 1000.0) +
      L" " + quoted(wide(ready)) + (hold == Hold::shared ? L" shared" : L" exclusive");
  const std::wstring program = wide(TWINCATCH_HOLD_FILE);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
    ADD_FAILURE() << "CreateProcessW " << TWINCATCH_HOLD_FILE << ": error " << ::GetLastError();
    return;
  }
  ::CloseHandle(process.hThread);
  holder_ = process.hProcess;
  // Until it holds the file, or has ended without.
  for (int waited = 0; waited < 10000; waited += 5) {
    if (fs::exists(fs::path(wide(ready)), ignored)) {
      holding_ = true;
      break;
    }
    if (::WaitForSingleObject(holder_, 0) == WAIT_OBJECT_0) break;
    ::Sleep(5);
  }
  // Gone once the holder has closed it, a moment after making it.
  for (int tries = 0; tries < 200 && fs::exists(fs::path(wide(ready)), ignored); ++tries) {
    if (!fs::remove(fs::path(wide(ready)), ignored)) ::Sleep(5);
  }
  if (!holding_) ADD_FAILURE() << "cannot hold " << path;
}

HeldLock::~HeldLock() {
  if (holder_ == nullptr) return;
  ::TerminateProcess(holder_, 0);  // a no-op once it has let go by itself
  ::WaitForSingleObject(holder_, INFINITE);
  ::CloseHandle(holder_);
}

}  // namespace twincatch_test
