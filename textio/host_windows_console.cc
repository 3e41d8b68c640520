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

#include "textio/host.h"
#include "textio/host_windows_text.h"

namespace textio::host {
namespace {

using windows::wide_from_bytes;

constexpr DWORD kStandardHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
constexpr DWORD kKeyPause = 100;  // lets a key pressed with the report go by

HANDLE native(Handle handle) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle));
}
Handle ours(HANDLE handle) { return static_cast<Handle>(reinterpret_cast<std::intptr_t>(handle)); }

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

BOOL WINAPI ignore_break(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

// --- an older console: the renderer's sequences through the cell API -------------------

// PC attribute bits are the console's own (blue 1, green 2, red 4, bright 8, background
// above); only blink has no place, its bit being the bright background there.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr WORD kBlinkBit = 0x80;

class CellConsole {
 public:
  void start(HANDLE output, const CONSOLE_SCREEN_BUFFER_INFO& info) {
    output_ = output;
    window_ = info.srWindow;
    top_ = 1;
    bottom_ = rows();
    row_ = info.dwCursorPosition.Y - window_.Top + 1;
    column_ = info.dwCursorPosition.X - window_.Left + 1;
    attribute_ = info.wAttributes;
    active_ = true;
  }
  bool active() const { return active_; }
  void stop() { active_ = false; }

  void write(std::string_view bytes) {
    pending_ += bytes;
    std::size_t i = 0;
    std::string text;
    while (i < pending_.size()) {
      const char c = pending_[i];
      if (c == '\x1b') {
        put_text(text);
        const std::size_t end = sequence_end(i);
        if (end == std::string::npos) break;  // the rest comes with the next write
        control(std::string_view(pending_).substr(i + 2, end - i - 2), pending_[end]);
        i = end + 1;
      } else if (c == '\n' || c == '\a' || c == '\r') {
        put_text(text);
        if (c == '\n') line_feed();
        if (c == '\r') column_ = 1;
        if (c == '\a') ::MessageBeep(MB_OK);
        ++i;
      } else {
        text += c;
        ++i;
      }
    }
    put_text(text);
    pending_.erase(0, i);
    COORD at{static_cast<SHORT>(window_.Left + std::clamp(column_, 1, columns()) - 1),
             static_cast<SHORT>(window_.Top + std::clamp(row_, 1, rows()) - 1)};
    ::SetConsoleCursorPosition(output_, at);
  }

 private:
  int rows() const { return window_.Bottom - window_.Top + 1; }
  int columns() const { return window_.Right - window_.Left + 1; }
  COORD cell(int row, int column) const {
    return {static_cast<SHORT>(window_.Left + column - 1),
            static_cast<SHORT>(window_.Top + row - 1)};
  }

  // The index of the final byte of the sequence at `start` (ESC [ parameters final).
  std::size_t sequence_end(std::size_t start) const {
    if (start + 1 >= pending_.size()) return std::string::npos;
    for (std::size_t j = start + 2; j < pending_.size(); ++j) {
      const auto b = static_cast<unsigned char>(pending_[j]);
      if (b >= 0x40 && b <= 0x7E) return j;
    }
    return std::string::npos;
  }

  static std::vector<int> numbers(std::string_view parameters) {
    std::vector<int> values;
    int value = -1;
    for (const char c : parameters) {
      if (c >= '0' && c <= '9') {
        value = (value < 0 ? 0 : value * 10) + (c - '0');
      } else if (c == ';') {
        values.push_back(value);
        value = -1;
      }
    }
    values.push_back(value);
    return values;
  }

  void control(std::string_view parameters, char final) {
    const std::vector<int> n = numbers(parameters);
    auto at = [&](std::size_t index, int fallback) {
      return index < n.size() && n[index] > 0 ? n[index] : fallback;
    };
    switch (final) {
      case 'H':
        row_ = at(0, 1);
        column_ = at(1, 1);
        break;
      case 'J':  // the whole screen, in the attribute in force
        fill(1, rows());
        break;
      case 'r':
        top_ = parameters.empty() ? 1 : at(0, 1);
        bottom_ = parameters.empty() ? rows() : std::min(at(1, rows()), rows());
        break;
      case 'm':
        select_graphics(n);
        break;
      case 'h':
      case 'l':
        if (parameters == "?25") {
          CONSOLE_CURSOR_INFO cursor{};
          if (::GetConsoleCursorInfo(output_, &cursor)) {
            cursor.bVisible = final == 'h';
            ::SetConsoleCursorInfo(output_, &cursor);
          }
        }
        break;
      default:
        break;
    }
  }

  void select_graphics(const std::vector<int>& values) {
    for (const int value : values) {
      if (value <= 0) {
        attribute_ = 0x07;
      } else if (value >= 30 && value <= 37) {
        attribute_ = static_cast<WORD>((attribute_ & 0xF0) | kAnsiToPc[value - 30]);
      } else if (value >= 90 && value <= 97) {
        attribute_ = static_cast<WORD>((attribute_ & 0xF0) | 0x08 | kAnsiToPc[value - 90]);
      } else if (value >= 40 && value <= 47) {
        attribute_ = static_cast<WORD>((attribute_ & 0x0F) | (kAnsiToPc[value - 40] << 4));
      }
      // 5 (blink): an older console cannot blink; the colour stays.
    }
    attribute_ &= static_cast<WORD>(~kBlinkBit);
  }

  void fill(int first_row, int last_row) {
    for (int row = first_row; row <= last_row; ++row) {
      DWORD done = 0;
      ::FillConsoleOutputCharacterW(output_, L' ', static_cast<DWORD>(columns()), cell(row, 1),
                                    &done);
      ::FillConsoleOutputAttribute(output_, attribute_, static_cast<DWORD>(columns()), cell(row, 1),
                                   &done);
    }
  }

  void line_feed() {
    if (row_ != bottom_) {
      row_ = std::min(row_ + 1, rows());
      return;
    }
    // The scroll region moves up one row; the rows below it (the bottom row) stay.
    const SMALL_RECT region{window_.Left, static_cast<SHORT>(window_.Top + top_), window_.Right,
                            static_cast<SHORT>(window_.Top + bottom_ - 1)};
    const CHAR_INFO blank{{L' '}, attribute_};
    ::ScrollConsoleScreenBufferW(output_, &region, &region, cell(top_, 1), &blank);
    fill(bottom_, bottom_);
  }

  // Glyphs are stored into the cells from the cursor on, never past the line: no wrap, no
  // scroll, as the renderer expects of cells it places itself.
  void put_text(std::string& text) {
    if (text.empty()) return;
    std::wstring glyphs = wide_from_bytes(text);
    text.clear();
    const int room = columns() - column_ + 1;
    if (room <= 0 || row_ < 1 || row_ > rows()) return;
    if (static_cast<int>(glyphs.size()) > room) glyphs.resize(static_cast<std::size_t>(room));
    DWORD done = 0;
    const COORD at = cell(row_, column_);
    ::WriteConsoleOutputCharacterW(output_, glyphs.data(), static_cast<DWORD>(glyphs.size()), at,
                                   &done);
    ::FillConsoleOutputAttribute(output_, attribute_, static_cast<DWORD>(glyphs.size()), at, &done);
    column_ += static_cast<int>(glyphs.size());
  }

  bool active_ = false;
  HANDLE output_ = nullptr;
  SMALL_RECT window_{};
  int top_ = 1;
  int bottom_ = 25;
  int row_ = 1;
  int column_ = 1;
  WORD attribute_ = 0x07;
  std::string pending_;
};

struct TerminalState {
  HANDLE output = nullptr;
  DWORD saved_mode = 0;
  bool changed = false;
  CellConsole cells;
};

TerminalState& terminal() {
  static TerminalState state;
  return state;
}

void write_console(HANDLE handle, std::string_view bytes) {
  // The whole text at once, so that no character's UTF-8 is split between two conversions.
  const std::wstring text = wide_from_bytes(bytes);
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD written = 0;
    const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 16384));
    if (!::WriteConsoleW(handle, text.data() + done, asked, &written, nullptr) || written == 0) {
      return;
    }
    done += written;
  }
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

// --- process ---------------------------------------------------------------------------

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

void ignore_break_keys() { ::SetConsoleCtrlHandler(ignore_break, TRUE); }

// --- standard streams and the terminal -------------------------------------------------

Handle standard_input() { return ours(::GetStdHandle(STD_INPUT_HANDLE)); }
Handle standard_output() { return ours(::GetStdHandle(STD_OUTPUT_HANDLE)); }
Handle standard_error() { return ours(::GetStdHandle(STD_ERROR_HANDLE)); }

bool is_terminal(Handle handle) { return is_console(native(handle)); }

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

void write_bytes(Handle handle, std::string_view bytes) {
  const HANDLE target = native(handle);
  TerminalState& state = terminal();
  if (state.cells.active() && target == state.output) {
    state.cells.write(bytes);
    return;
  }
  if (is_console(target)) {
    write_console(target, bytes);
    return;
  }
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!::WriteFile(target, bytes.data(), asked, &written, nullptr) || written == 0) return;
    bytes.remove_prefix(written);
  }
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
