// Holds a file as another program on the board would, for the tests: hold_file PATH SECONDS
// READY [exclusive|shared] opens PATH with no sharing at all (exclusive, the default) or sharing
// it with readers only (shared, as a reader keeps writers out), makes the file READY to say so,
// and lets go after SECONDS.

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

std::wstring wide(const char* text) {
  const int needed = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(needed > 0 ? needed : 1), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text, -1, result.data(), needed);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) return 2;
  const bool shared = argc == 5 && std::string(argv[4]) == "shared";
  const HANDLE held = ::CreateFileW(
      wide(argv[1]).c_str(), shared ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE,
      shared ? FILE_SHARE_READ : 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 1;
  const HANDLE ready = ::CreateFileW(wide(argv[3]).c_str(), GENERIC_WRITE, 0, nullptr,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready != INVALID_HANDLE_VALUE) ::CloseHandle(ready);
  ::Sleep(static_cast<DWORD>(std::atof(argv[2]) * 1000));
  ::CloseHandle(held);
  return 0;
}
