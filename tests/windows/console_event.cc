// Sends a console control event to a program it starts, for the tests:
//   console_event EVENT OUTPUT PROGRAM [ARGUMENT...]
// EVENT is c, break or close. PROGRAM (a Windows path) runs with its standard output on a pipe
// that is not read until the event is sent, so that the program stops in the first write the
// pipe cannot take; then the event goes to it as the system sends one, a thread started in it at
// kernelbase's CtrlRoutine (wine's GenerateConsoleCtrlEvent reaches no program), the pipe is read
// into OUTPUT to its end, and the program's exit code is this program's. One line on standard
// output says what 500 ms after the event had done: whether the thread (the program's handler)
// had ended and whether the program had:
//   event EVENT: thread ended|thread waiting, program ended|program running; exit CODE

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::wstring wide(const char* text) {
  const int needed = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(needed > 0 ? needed : 1), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text, -1, result.data(), needed);
  result.resize(result.size() - 1);
  return result;
}

int refuse(const char* what) {
  std::fprintf(stderr, "console_event: %s (error %lu)\n", what, ::GetLastError());
  return 125;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string name = argv[1];
  DWORD event = 0;
  if (name == "c") {
    event = CTRL_C_EVENT;
  } else if (name == "break") {
    event = CTRL_BREAK_EVENT;
  } else if (name == "close") {
    event = CTRL_CLOSE_EVENT;
  } else {
    return 2;
  }
  std::wstring command;
  for (int i = 3; i < argc; ++i) {
    if (i > 3) command += L' ';
    command += L'"' + wide(argv[i]) + L'"';
  }

  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE reading = nullptr;
  HANDLE writing = nullptr;
  if (!::CreatePipe(&reading, &writing, &inherited, 4096)) return refuse("no pipe");
  ::SetHandleInformation(reading, HANDLE_FLAG_INHERIT, 0);
  const HANDLE input = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inherited, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = writing;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  ::SetHandleInformation(startup.hStdError, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  PROCESS_INFORMATION process{};
  // No new process group: a program started in one ignores CTRL_C_EVENT.
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return refuse("the program did not start");
  }
  ::CloseHandle(writing);

  // The program has stopped in a write once the bytes waiting in the pipe stay as they are for
  // half a second (or it has ended).
  DWORD waiting = 0;
  int still = 0;
  for (int step = 0; step < 400 && still < 10; ++step) {
    if (::WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) break;
    DWORD now = 0;
    if (!::PeekNamedPipe(reading, nullptr, 0, nullptr, &now, nullptr)) now = 0;
    still = now != 0 && now == waiting ? still + 1 : 0;
    waiting = now;
  }
  if (still < 10) return refuse("the program did not stop in a write to its standard output");

  // The same address in every process: kernelbase.dll is loaded at one base for all.
  const FARPROC found = ::GetProcAddress(::GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine");
  LPTHREAD_START_ROUTINE routine = nullptr;
  static_assert(sizeof routine == sizeof found);
  std::memcpy(&routine, &found, sizeof routine);
  if (routine == nullptr) return refuse("no CtrlRoutine in kernelbase.dll");
  const HANDLE thread =
      ::CreateRemoteThread(process.hProcess, nullptr, 0, routine,
                           reinterpret_cast<LPVOID>(static_cast<ULONG_PTR>(event)), 0, nullptr);
  if (thread == nullptr) return refuse("no thread in the program");
  const bool thread_ended = ::WaitForSingleObject(thread, 500) == WAIT_OBJECT_0;
  const bool program_ended = ::WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;

  const HANDLE output = ::CreateFileW(wide(argv[2]).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (output == INVALID_HANDLE_VALUE) return refuse("no output file");
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(reading, buffer, sizeof buffer, &got, nullptr) && got != 0) {
    DWORD written = 0;
    ::WriteFile(output, buffer, got, &written, nullptr);
  }
  ::CloseHandle(output);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  std::printf("event %s: %s, %s; exit %lu\n", name.c_str(),
              thread_ended ? "thread ended" : "thread waiting",
              program_ended ? "program ended" : "program running", code);
  return static_cast<int>(code);
}
