// The standard streams and the console on Windows. A console that takes virtual-terminal
// sequences (Windows Terminal, the console of Windows 10 and later) gets the console's
// sequences as they are, its glyphs as UTF-16; an older console gets the same screen through the
// cell-and-attribute console API, from the few sequences the console's renderer sends.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "textio/host/host.h"
#include "textio/host/host_windows_cells.h"
#include "textio/host/host_windows_internal.h"

namespace textio::host {
namespace {

using windows::kLargestTransfer;
using windows::native;
using windows::ours;
using windows::wide_from_bytes;

constexpr DWORD kStandardHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
constexpr DWORD kKeyPause = 100;  // lets a key pressed with the report go by

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

struct TerminalState {
  HANDLE output = nullptr;
  DWORD saved_mode = 0;
  bool changed = false;
  windows::CellConsole cells;
};

TerminalState& terminal() {
  static TerminalState state;
  return state;
}

bool write_console(HANDLE handle, std::string_view bytes) {
  // The whole text at once, so that no character's UTF-8 is split between two conversions.
  const std::wstring text = wide_from_bytes(bytes);
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD written = 0;
    const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 16384));
    if (!::WriteConsoleW(handle, text.data() + done, asked, &written, nullptr) || written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

bool is_modifier(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
      return true;
    default:
      return false;
  }
}

}  // namespace

// --- standard streams and the console --------------------------------------------------

void keep_standard_streams_open() {
  // A drive without its medium or a failing disk is a failure of the run, never a system
  // dialog that waits for somebody at the node.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  for (const DWORD which : kStandardHandles) {
    const HANDLE handle = ::GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    const bool input = which == STD_INPUT_HANDLE;
    const HANDLE null_device =
        ::CreateFileW(L"NUL", input ? GENERIC_READ : GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (null_device != INVALID_HANDLE_VALUE) ::SetStdHandle(which, null_device);
  }
  // The door writes through the handles, but any C runtime output must not turn LF into CR LF.
  for (const int fd : {0, 1, 2}) ::_setmode(fd, _O_BINARY);
}

Handle standard_input() { return ours(::GetStdHandle(STD_INPUT_HANDLE)); }
Handle standard_output() { return ours(::GetStdHandle(STD_OUTPUT_HANDLE)); }
Handle standard_error() { return ours(::GetStdHandle(STD_ERROR_HANDLE)); }

bool is_terminal(Handle handle) { return is_console(native(handle)); }

std::string_view message_line_end() { return "\r\n"; }

bool same_file(Handle a, Handle b) {
  const HANDLE first = native(a);
  const HANDLE second = native(b);
  if (first == second) return true;
  if (is_console(first) || is_console(second)) return is_console(first) && is_console(second);
  if (::GetFileType(first) != FILE_TYPE_DISK || ::GetFileType(second) != FILE_TYPE_DISK) {
    return false;  // pipes and devices do not say; standard error then gets its own copy
  }
  BY_HANDLE_FILE_INFORMATION x{};
  BY_HANDLE_FILE_INFORMATION y{};
  if (!::GetFileInformationByHandle(first, &x) || !::GetFileInformationByHandle(second, &y)) {
    return false;
  }
  return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

bool start_terminal(Handle output) {
  TerminalState& state = terminal();
  state.output = native(output);
  if (!::GetConsoleMode(state.output, &state.saved_mode)) return true;
  const DWORD wanted =
      state.saved_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
  if (::SetConsoleMode(state.output, wanted)) {
    state.changed = true;
  } else {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(state.output, &info)) state.cells.start(state.output, info);
  }
  return true;  // every glyph goes out as UTF-16
}

void end_terminal(Handle output) {
  TerminalState& state = terminal();
  if (state.changed && native(output) == state.output) {
    ::SetConsoleMode(state.output, state.saved_mode);
  }
  state.changed = false;
  state.cells.stop();
}

bool terminal_size(Handle handle, int& rows, int& columns) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(native(handle), &info)) return false;
  rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  columns = info.srWindow.Right - info.srWindow.Left + 1;
  return rows > 0 && columns > 0;
}

bool write_bytes(Handle handle, std::string_view bytes) {
  const HANDLE target = native(handle);
  TerminalState& state = terminal();
  if (state.cells.active() && target == state.output) {
    state.cells.write(bytes);
    return true;
  }
  if (is_console(target)) return write_console(target, bytes);
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kLargestTransfer));
    if (!::WriteFile(target, bytes.data(), asked, &written, nullptr) || written == 0) {
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

void wait_for_key(Handle input) {
  const HANDLE keyboard = native(input);
  DWORD saved = 0;
  const bool have_mode = ::GetConsoleMode(keyboard, &saved);
  // No echo, no line editing, and Ctrl-C arrives as a key like any other.
  if (have_mode) ::SetConsoleMode(keyboard, 0);
  ::Sleep(kKeyPause);
  ::FlushConsoleInputBuffer(keyboard);
  for (;;) {
    INPUT_RECORD record{};
    DWORD got = 0;
    if (!::ReadConsoleInputW(keyboard, &record, 1, &got) || got == 0) break;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        !is_modifier(record.Event.KeyEvent.wVirtualKeyCode)) {
      break;
    }
  }
  // The key's release and whatever else it sent stay out of the next program's input.
  ::Sleep(kKeyPause / 2);
  ::FlushConsoleInputBuffer(keyboard);
  if (have_mode) ::SetConsoleMode(keyboard, saved);
}

}  // namespace textio::host
