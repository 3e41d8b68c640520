/*
 * Checks the bytes that bring a terminal in line with a Screen, first against exact sequences and
 * then by playing them into a small terminal emulator. render compares the screen with a copy of
 * the one drawn last, or with null for the first frame, and sends only the differences. The tests
 * therefore copy the screen, change it and render against the copy. In a longer run the copy must
 * be renewed after each frame, because the terminal keeps what it was sent.
 */
#include "textio/renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "textio/cp437.h"

namespace textio {
namespace {

const std::string kEsc = "\x1b";
// Each colour sequence begins with 0, which resets everything, so blinking from an earlier colour
// cannot linger.
const std::string kSgrGrey = kEsc + "[0;37;40m";            // 07h
const std::string kSgrLightRed = kEsc + "[0;91;40m";        // 0Ch
const std::string kSgrYellow = kEsc + "[0;93;40m";          // 0Eh
// 8Bh is the blink bit 80h plus foreground 0Bh on background 0: bright cyan 96, black 40, then 5
// for blinking.
const std::string kSgrBlinkingCyan = kEsc + "[0;96;40;5m";  // 8Bh
const std::string kClearHome = std::string(kEraseDisplay) + std::string(kCursorHome);

TerminalView view_80x25() { return TerminalView{25, 80, true}; }

TEST(Sgr, PcColoursInAnsiOrder) {
  // PC colours have blue as 1 and red as 4, ANSI the reverse, so 01h gives 34 and 04h gives 31. In
  // F4h the top bit is blinking and the next three are background 7, hence 31;47;5.
  struct Case {
    std::uint8_t attribute;
    std::string sgr;
  } cases[] = {
      {0x07, kSgrGrey},           {0x0C, kSgrLightRed},
      {0x0E, kSgrYellow},         {0x8B, kSgrBlinkingCyan},
      {0x00, kEsc + "[0;30;40m"}, {0x01, kEsc + "[0;34;40m"},
      {0x02, kEsc + "[0;32;40m"}, {0x03, kEsc + "[0;36;40m"},
      {0x04, kEsc + "[0;31;40m"}, {0x05, kEsc + "[0;35;40m"},
      {0x06, kEsc + "[0;33;40m"}, {0x08, kEsc + "[0;90;40m"},
      {0x09, kEsc + "[0;94;40m"}, {0x0F, kEsc + "[0;97;40m"},
      {0x17, kEsc + "[0;37;44m"}, {0xF4, kEsc + "[0;31;47;5m"},
  };
  // int{} makes a failure print a number; a std::uint8_t would be streamed as a character.
  for (const Case& c : cases) EXPECT_EQ(sgr_for(c.attribute), c.sgr) << int{c.attribute};
}

TEST(Render, StartHidesTheCursorAndSetsTheViewportRegion) {
  // The scrolling region leaves out the screen's last row, 24 of 25 here, and is cut to the
  // terminal's height when that is smaller. With one row no region is sent.
  EXPECT_EQ(render_start(Geometry{80, 25}, view_80x25()), kEsc + "[?25l" + kEsc + "[1;24r");
  EXPECT_EQ(render_start(Geometry{80, 50}, TerminalView{50, 80, true}),
            kEsc + "[?25l" + kEsc + "[1;49r");
  EXPECT_EQ(render_start(Geometry{80, 25}, TerminalView{10, 30, true}),
            kEsc + "[?25l" + kEsc + "[1;10r");
  EXPECT_EQ(render_start(Geometry{80, 25}, TerminalView{1, 30, true}), kEsc + "[?25l");
}

TEST(Render, FirstFrameClearsThenDrawsTheCells) {
  Screen screen;
  screen.clear();
  // No cell is written in colour 12, so its sequence must not appear in the frame.
  screen.set_colour(12);
  screen.write_item("");
  screen.end_line();
  screen.set_colour(14);
  screen.write_item("Hi");
  EXPECT_EQ(render(nullptr, screen, view_80x25()),
            kSgrGrey + kClearHome + kEsc + "[2;1H" + kSgrYellow + "Hi");
}

TEST(Render, OnlyChangedCellsAreSent) {
  Screen screen;
  screen.clear();
  screen.write_item("abc");
  const Screen drawn = screen;
  EXPECT_EQ(render(&drawn, screen, view_80x25()), "");
  screen.write_item("de");
  screen.end_line();
  screen.set_colour(14);
  screen.write_item("f");
  // The grey is sent again although "abc" was already drawn in it: a frame does not rely on the
  // colour left by an earlier one.
  EXPECT_EQ(render(&drawn, screen, view_80x25()),
            kEsc + "[1;4H" + kSgrGrey + "de" + kEsc + "[2;1H" + kSgrYellow + "f");
}

TEST(Render, ScrollInsideTheViewportRegion) {
  Screen screen;
  screen.clear();
  // 23 line ends take the cursor from row 1 to row 24, the bottom of the region.
  for (int row = 1; row < 24; ++row) screen.end_line();
  screen.write_item("bottom");
  const Screen drawn = screen;
  // 27 is 16 + 11, blinking plus foreground 11, which is attribute 8Bh.
  screen.set_colour(27);
  screen.end_line();
  screen.write_item("x");
  // The line feed on row 24 scrolls rows 1 to 24; "bottom" moved with it, so only the new
  // cell is sent.
  EXPECT_EQ(render(&drawn, screen, view_80x25()),
            kSgrBlinkingCyan + kEsc + "[24;1H\n" + kEsc + "[24;1Hx");
}

TEST(Render, CallerBytesAreGlyphs) {
  Screen screen;
  screen.clear();
  const Screen drawn = screen;
  // The length is given because the last of the seven bytes is a NUL, where a plain literal would
  // end.
  screen.write_item(std::string("\x1b[2J\x9b\x01\0", 7));
  const std::string cells = kEsc + "[1;1H" + kSgrGrey;
  EXPECT_EQ(render(&drawn, screen, view_80x25()), cells + "←[2J¢☺ ");
  // With the view's last member false, the glyphs outside ASCII are replaced by one ASCII
  // character each, so the columns still match.
  EXPECT_EQ(render(&drawn, screen, TerminalView{25, 80, false}), cells + "<[2Jco ");
}

TEST(Render, BellsFollowTheCells) {
  Screen screen;
  screen.clear();
  const Screen drawn = screen;
  screen.write_item("\a\a\a\a\a");
  screen.end_line();
  EXPECT_EQ(render(&drawn, screen, view_80x25()), "\a\a\a\a\a");
  const Screen rung = screen;
  // Bells are sent for the difference between the two screens, so a copy taken after ringing gives
  // none and they do not ring again.
  EXPECT_EQ(render(&rung, screen, view_80x25()), "");
}

TEST(Render, ClearAfterDrawing) {
  Screen screen;
  screen.clear();
  screen.write_item("old");
  const Screen drawn = screen;
  screen.set_colour(14);
  screen.write_item("\fnew");
  // The erase comes after the yellow, the colour in force at the form feed, and removes "old"
  // without sending blanks for it.
  EXPECT_EQ(render(&drawn, screen, view_80x25()), kSgrYellow + kClearHome + kEsc + "[1;1Hnew");
}

TEST(Render, CellsOutsideASmallerTerminalAreNotSent) {
  Screen screen;
  screen.clear();
  const Screen drawn = screen;
  screen.write_item(std::string(12, 'a'));
  screen.end_line();
  screen.write_item("b");
  // Of the twelve a's the ten that fit are sent; the b on row 2 lies below the one-row terminal.
  EXPECT_EQ(render(&drawn, screen, TerminalView{1, 10, true}),
            kEsc + "[1;1H" + kSgrGrey + std::string(10, 'a'));
}

TEST(Render, EndResetsWithoutErasingAndShowsTheCursor) {
  Screen screen;
  screen.clear();
  screen.write_item("ab");
  // Resetting the region also moves a terminal's cursor to the top left, so the cursor position
  // has to follow it.
  const std::string reset = kEsc + "[r" + kEsc + "[0m";
  EXPECT_EQ(render_end(screen, view_80x25()), reset + kEsc + "[1;3H" + kEsc + "[?25h");
  // 2 + 78 characters fill the row. Column 81 does not exist on the terminal, so the cursor is put
  // in column 80.
  screen.write_item(std::string(78, 'c'));  // waiting to wrap in column 81
  EXPECT_EQ(render_end(screen, view_80x25()), reset + kEsc + "[1;80H" + kEsc + "[?25h");
  for (int row = 1; row < 30; ++row) screen.end_line();
  EXPECT_EQ(render_end(screen, TerminalView{20, 40, true}),
            reset + kEsc + "[20;1H" + kEsc + "[?25h");
}

// A small terminal that understands exactly what the renderer may send, and fails the test on
// anything else: every other byte below 32 would be a control code reaching the terminal.
class Terminal {
 public:
  Terminal(int rows, int columns)
      : rows_(rows), columns_(columns), bottom_(rows), cells_(rows * columns) {}

  // A failed ASSERT only leaves this function, so callers have to look at HasFatalFailure before
  // they go on.
  void feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1B) {
        i = sequence(bytes, i);
      } else if (byte == '\n') {
        line_feed();
        ++i;
      } else if (byte == '\a') {
        ++bells_;
        ++i;
      } else {
        ASSERT_GE(byte, 0x20) << "control byte " << int{byte};
        ASSERT_NE(byte, 0x7F);
        // The first byte of a UTF-8 glyph tells its length: C2h for ¢ means two bytes, E2h for ←
        // means three.
        const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : 3;
        put(bytes.substr(i, length));
        i += length;
      }
    }
  }

  struct Shown {
    std::string glyph = " ";
    // Differs from what sgr_for returns, so a cell that was never erased or drawn does not pass
    // for a blank one.
    std::string sgr = "\x1b[0m";
    bool operator==(const Shown&) const = default;
    friend void PrintTo(const Shown& shown, std::ostream* out) {
      *out << '"' << shown.glyph << "\" with " << ::testing::PrintToString(shown.sgr);
    }
  };
  // Rows and columns count from 1: on 80 columns, row 2 column 1 is index 80.
  const Shown& at(int row, int column) const { return cells_[(row - 1) * columns_ + column - 1]; }
  int bells() const { return bells_; }

 private:
  // Reads one sequence starting at the ESC at i, carries it out and returns the index just past
  // its final letter. "[24;1H" gives the numbers 24 and 1.
  std::size_t sequence(const std::string& bytes, std::size_t i) {
    EXPECT_EQ(bytes.at(i + 1), '[');
    std::size_t end = i + 2;
    while (end < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[end]))) ++end;
    const std::string params = bytes.substr(i + 2, end - i - 2);
    const char final = bytes.at(end);
    std::vector<int> numbers;
    std::size_t at = params[0] == '?' ? 1 : 0;
    while (at < params.size()) {
      numbers.push_back(std::stoi(params.substr(at)));
      at = params.find(';', at);
      at = at == std::string::npos ? params.size() : at + 1;
    }
    if (final == 'H') {
      row_ = numbers.empty() ? 1 : numbers[0];
      column_ = numbers.size() < 2 ? 1 : numbers[1];
      pending_wrap_ = false;
    } else if (final == 'J') {
      EXPECT_EQ(numbers, std::vector<int>{2});
      // Erasing fills with the current colour and leaves the cursor where it is.
      for (Shown& cell : cells_) cell = Shown{" ", sgr_};
    } else if (final == 'r') {
      // Only the bottom is kept, as the renderer's regions start at row 1; without numbers the
      // region is the whole terminal again.
      bottom_ = numbers.size() == 2 ? numbers[1] : rows_;
      row_ = column_ = 1;
    } else if (final == 'm') {
      // The whole text replaces the old colour, which is right only because the renderer's
      // sequences start with a reset.
      sgr_ = bytes.substr(i, end - i + 1);
    } else {
      EXPECT_TRUE((final == 'l' || final == 'h') && params == "?25") << params << final;
    }
    return end + 1;
  }
  void line_feed() {
    if (row_ == bottom_) {
      // Going from the top down, each row is copied before it is overwritten.
      for (int row = 1; row < bottom_; ++row) {
        for (int column = 1; column <= columns_; ++column)
          cell(row, column) = cell(row + 1, column);
      }
      for (int column = 1; column <= columns_; ++column) cell(bottom_, column) = Shown{" ", sgr_};
    } else if (row_ < rows_) {
      ++row_;
    }
    pending_wrap_ = false;
  }
  void put(const std::string& glyph) {
    ASSERT_FALSE(pending_wrap_) << "the renderer writes past the terminal's edge";
    cell(row_, column_) = Shown{glyph, sgr_};
    if (column_ == columns_) {
      // The cursor stays on the last column; until a move or line feed clears this flag, another
      // glyph is an error.
      pending_wrap_ = true;
    } else {
      ++column_;
    }
  }
  Shown& cell(int row, int column) { return cells_[(row - 1) * columns_ + column - 1]; }

  int rows_, columns_, bottom_;
  int row_ = 1, column_ = 1;
  bool pending_wrap_ = false;
  std::string sgr_ = "\x1b[0m";
  int bells_ = 0;
  std::vector<Shown> cells_;
};

void expect_terminal_shows(const Terminal& terminal, const Screen& screen, const TerminalView& view,
                           int step) {
  // Compares only the part that both the terminal and the screen have.
  const int rows = std::min(view.rows, screen.geometry().rows);
  const int columns = std::min(view.columns, screen.geometry().columns);
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = screen.cell(row, column);
      const Terminal::Shown expected{std::string(cp437_utf8(cell.code)), sgr_for(cell.attribute)};
      ASSERT_EQ(terminal.at(row, column), expected)
          << "step " << step << " row " << row << " column " << column;
    }
  }
}

// Random console calls, rendered after each: the terminal must show the model every time.
TEST(Render, TerminalMirrorsTheModelThroughRandomRuns) {
  const std::string common = "ab \n\n\t\r";
  // The length keeps the NUL and the 7Fh after it in the string.
  const std::string rare = std::string("\a\f\v\x1c\x1d\x1e\x1f\x1b\x9b\x00\x7f", 11);
  // A terminal of the screen's own size, a smaller one and a larger one.
  for (const TerminalView view :
       {TerminalView{25, 80, true}, TerminalView{12, 30, true}, TerminalView{30, 100, true}}) {
    // A fixed seed, so a failing step comes up again in the next run.
    std::mt19937 random(20240613);
    Screen screen;
    Terminal terminal(view.rows, view.columns);
    terminal.feed(render_start(screen.geometry(), view));
    std::optional<Screen> drawn;
    int bells = 0;
    for (int step = 0; step < 400; ++step) {
      switch (random() % 8) {
        case 0:
          screen.set_colour(static_cast<int>(random() % 32));
          break;
        case 1:
          screen.end_line();
          break;
        case 2:
          if (random() % 50 == 0) screen.clear();
          break;
        default: {
          std::string item(random() % 50, 'x');
          for (char& c : item) {
            c = random() % 50 != 0 ? common[random() % common.size()]
                                   : rare[random() % rare.size()];
          }
          screen.write_item(item);
          break;
        }
      }
      // Skips about two steps in three, so that one frame often has to cover several changes,
      // scrolls and clears.
      if (random() % 3 != 0) continue;
      const std::uint64_t bells_before = drawn ? drawn->bells() : 0;
      terminal.feed(render(drawn ? &*drawn : nullptr, screen, view));
      if (::testing::Test::HasFatalFailure()) return;
      bells += static_cast<int>(screen.bells() - bells_before);
      // Must follow the render: the next frame is worked out against what the terminal shows now.
      drawn = screen;
      expect_terminal_shows(terminal, screen, view, step);
      if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_EQ(terminal.bells(), bells);
    // Makes sure that the run scrolled at all, or the scrolling path would have gone untested.
    EXPECT_GT(screen.scrolls(), 0u);
  }
}

}  // namespace
}  // namespace textio
