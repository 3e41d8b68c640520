// The older console's route: the renderer's bytes drawn through the cell-and-attribute console
// API into a real console screen buffer, read back cell by cell against the screen model. It
// needs a console, which wine gives a program started on a terminal: CTest runs it inside tmux
// (tests/windows/console_cells_test.sh).

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "textio/cp437.h"
#include "textio/host/host_windows_cells.h"
#include "textio/host/host_windows_internal.h"
#include "textio/renderer.h"
#include "textio/screen.h"

namespace textio::host::windows {
namespace {

constexpr SHORT kRows = 25;
constexpr SHORT kColumns = 80;

HANDLE screen_buffer() {
  const HANDLE buffer =
      ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (buffer == INVALID_HANDLE_VALUE) return buffer;
  ::SetConsoleScreenBufferSize(buffer, COORD{kColumns, kRows});
  const SMALL_RECT window{0, 0, kColumns - 1, kRows - 1};
  ::SetConsoleWindowInfo(buffer, TRUE, &window);
  return buffer;
}

wchar_t glyph(std::uint8_t code) {
  const std::wstring wide = wide_from_bytes(cp437_utf8(code));
  return wide.empty() ? L' ' : wide[0];
}

// Every cell of the buffer against the model: its glyph, and its colours without blink.
void expect_cells(HANDLE buffer, const Screen& screen) {
  for (SHORT row = 0; row < kRows; ++row) {
    wchar_t text[kColumns];
    WORD attributes[kColumns];
    DWORD got = 0;
    ASSERT_TRUE(::ReadConsoleOutputCharacterW(buffer, text, kColumns, COORD{0, row}, &got));
    ASSERT_TRUE(::ReadConsoleOutputAttribute(buffer, attributes, kColumns, COORD{0, row}, &got));
    std::wstring shown;
    std::wstring wanted;
    for (int column = 0; column < kColumns; ++column) {
      const Cell& cell = screen.cell(row + 1, column + 1);
      shown += text[column];
      wanted += glyph(cell.code);
      EXPECT_EQ(attributes[column] & 0xFF, cell.attribute & ~kBlinkBit & 0xFF)
          << "row " << row + 1 << " column " << column + 1;
    }
    EXPECT_EQ(bytes_from_wide(shown), bytes_from_wide(wanted)) << "row " << row + 1;
  }
}

TEST(CellConsole, DrawsTheScreenWithTheBottomRowKeptAndTheCursorWhereTheTextEnded) {
  const HANDLE buffer = screen_buffer();
  if (buffer == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no console";
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(::GetConsoleScreenBufferInfo(buffer, &info));
  CellConsole console;
  console.start(buffer, info);
  const TerminalView view{kRows, kColumns, true};
  Screen screen(Geometry{kColumns, kRows});
  console.write(render_start(screen.geometry(), view));
  screen.clear();
  screen.set_colour(12);
  screen.end_line();
  screen.set_colour(14);
  // Glyphs for control codes and the upper half, and more lines than the viewport holds, drawn
  // in two steps, so that the second replays the scrolls of the viewport, with the bottom row
  // out of it.
  auto write_lines = [&](int first, int last) {
    for (int line = first; line <= last; ++line) {
      screen.write_item("LINE " + std::to_string(line) + " \x01\x1b\xb0\xdb\x81");
      screen.end_line();
    }
  };
  write_lines(1, 10);
  console.write(render(nullptr, screen, view));
  const Screen drawn = screen;
  write_lines(11, 40);
  screen.set_colour(27);
  screen.write_item("Lockout mode selected.  Adding JANE ROE to LOCKOUT.TXT.");
  const std::string bytes = render(&drawn, screen, view);
  ASSERT_NE(bytes.find('\n'), std::string::npos) << "no scroll to replay";
  // Written in pieces that split sequences and glyphs, as the console's flushes may.
  for (std::size_t at = 0; at < bytes.size(); at += 7) console.write(bytes.substr(at, 7));
  expect_cells(buffer, screen);
  console.write(render_end(screen, view));
  ASSERT_TRUE(::GetConsoleScreenBufferInfo(buffer, &info));
  EXPECT_EQ(info.dwCursorPosition.Y + 1, screen.cursor_row());
  EXPECT_EQ(info.dwCursorPosition.X + 1, screen.cursor_column());
  ::CloseHandle(buffer);
}

}  // namespace
}  // namespace textio::host::windows
