#pragma once
// Inside the Windows host only: a console that refuses virtual-terminal sequences gets the
// console renderer's screen through the cell-and-attribute console API. The renderer sends few
// sequences (cursor position, erase, scroll region, colours, cursor shown or hidden) and line
// feeds at the scroll region's foot; glyphs go straight into the cells, never past the line.

#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "textio/host/host_windows_internal.h"

namespace textio::host::windows {

// PC attribute bits are the console's own (blue 1, green 2, red 4, bright 8, background
// above); only blink has no place, its bit being the bright background there.
inline constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
inline constexpr WORD kBlinkBit = 0x80;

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
    // A glyph's UTF-8 cut off at the end waits for the rest, as a sequence does.
    const std::size_t cut = incomplete_tail(text);
    text.resize(text.size() - cut);
    put_text(text);
    pending_.erase(0, i - cut);
    COORD at{static_cast<SHORT>(window_.Left + std::clamp(column_, 1, columns()) - 1),
             static_cast<SHORT>(window_.Top + std::clamp(row_, 1, rows()) - 1)};
    ::SetConsoleCursorPosition(output_, at);
  }

 private:
  // How many bytes at the end of `text` begin a UTF-8 character that is not complete yet.
  static std::size_t incomplete_tail(const std::string& text) {
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
      const auto byte = static_cast<unsigned char>(text[text.size() - back]);
      if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
      const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      return length > back ? back : 0;
    }
    return 0;
  }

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

}  // namespace textio::host::windows
