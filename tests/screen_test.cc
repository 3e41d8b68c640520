/*
 * Checks the in-memory text screen by writing to it and then reading back its cells, cursor and
 * counters of clears, scrolls and bells. Rows and columns count from 1. The viewport that scrolls
 * is rows 1 to 24 of 25, so the bottom row changes on a clear but not on a scroll. A cursor one
 * column past the width means the row is full and the wrap is still pending. Most tests start from
 * a cleared screen and reach their starting position with line ends and filler text, so they
 * depend on those basics working.
 */
#include "textio/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/door_texts.h"

namespace textio {
namespace {

using twincatch_test::kCaughtText;
using twincatch_test::kLockoutText;
using twincatch_test::kNewUserText;

constexpr std::uint8_t kLightRed = 0x0C;
constexpr std::uint8_t kYellow = 0x0E;
constexpr std::uint8_t kBlinkingLightCyan = 0x8B;

// The codes of one row, trailing blanks cut, for readable comparisons.
std::string row_text(const Screen& screen, int row) {
  std::string text;
  for (int column = 1; column <= screen.geometry().columns; ++column) {
    text += static_cast<char>(screen.cell(row, column).code);
  }
  // On an all-blank row the search returns npos, and npos + 1 wraps to 0, so the result is an
  // empty string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The clear made here counts: a test that clears once more sees clears() at 2. It leaves the
// cursor at 1,1 and the blanks in attribute 07h.
Screen cleared_screen(Geometry geometry = {}) {
  Screen screen(geometry);
  screen.clear();
  return screen;
}

void expect_cursor(const Screen& screen, int row, int column) {
  EXPECT_EQ(screen.cursor_row(), row);
  EXPECT_EQ(screen.cursor_column(), column);
}

TEST(Geometry, FromTerminalSize) {
  struct Case {
    // The input is rows first, the expected result columns first: {43, 132, 80, 43} is a terminal
    // of 43 rows and 132 columns that gets 80 columns by 43 rows. In these cases the width is 40
    // for exactly 40 columns and otherwise 80, and the height stays 43 or 50 and otherwise becomes
    // 25.
    int rows, columns, w, r;
  } cases[] = {
      {25, 80, 80, 25}, {24, 80, 80, 25}, {43, 132, 80, 43}, {50, 40, 40, 50},
      {30, 40, 40, 25}, {25, 41, 80, 25}, {44, 80, 80, 25},  {10, 20, 80, 25},
  };
  for (const Case& c : cases) {
    const Geometry g = geometry_for_terminal(c.rows, c.columns);
    EXPECT_EQ(g.columns, c.w) << c.rows << "x" << c.columns;
    EXPECT_EQ(g.rows, c.r) << c.rows << "x" << c.columns;
  }
}

// Foregrounds from 16 up set the blink bit 80h and keep their low four bits as the colour: 27 is
// 16 + 11, giving 80h + 0Bh = 8Bh. For (31, 9) the background 9 is cut to 1, giving 80h + 10h +
// 0Fh = 9Fh.
TEST(Attribute, FromForeground) {
  EXPECT_EQ(attribute_for(7, 0), 0x07);
  EXPECT_EQ(attribute_for(12, 0), kLightRed);
  EXPECT_EQ(attribute_for(14, 0), kYellow);
  EXPECT_EQ(attribute_for(27, 0), kBlinkingLightCyan);
  EXPECT_EQ(attribute_for(16, 0), 0x80);
  EXPECT_EQ(attribute_for(31, 9), 0x9F);  // only three bits of background
}

// An item moves to a new line when it does not start in column 1 and column - 1 + length exceeds
// the width. From column 23, 58 characters end at 80 and fit; from column 24 they would end at 81.
// Column 1 is exempt, since a new line would gain nothing there. An empty item still fits at
// column 81 but not at 82.
TEST(FitRule, Samples) {
  struct Case {
    int column;
    std::size_t length;
    bool new_line;
  } cases[] = {
      {1, 81, false},  {1, 0, false},  {2, 79, false}, {2, 80, true},
      {23, 58, false}, {24, 58, true}, {81, 0, false}, {81, 1, true},
      {82, 0, true},   {200, 0, true}, {0, 58, false},  // the redirected counter after it wrapped
                                                        // past 255
  };
  for (const Case& c : cases) {
    EXPECT_EQ(item_needs_new_line(c.column, c.length, 80), c.new_line)
        << "column " << c.column << " length " << c.length;
  }
}

TEST(Screen, ClearBlanksEveryRowInTheFillAttribute) {
  Screen screen;
  screen.set_colour(14);
  screen.write_item("junk");
  screen.clear();
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      // The loop includes row 25, which a clear must blank although scrolling leaves it alone.
      // ASSERT stops at the first wrong cell instead of reporting up to 2000.
      ASSERT_EQ(screen.cell(row, column), (Cell{' ', kYellow})) << row << "," << column;
    }
  }
  expect_cursor(screen, 1, 1);
  EXPECT_EQ(screen.clears(), 1u);
  EXPECT_EQ(screen.last_clear_fill(), kYellow);
}

TEST(Screen, ItemOf81CharactersWrapsItsLastCharacter) {
  Screen screen = cleared_screen();
  screen.write_item(std::string(80, 'a') + "b");
  EXPECT_EQ(row_text(screen, 1), std::string(80, 'a'));
  EXPECT_EQ(row_text(screen, 2), "b");
  expect_cursor(screen, 2, 2);
}

TEST(Screen, ItemOfExactlyTheWidthThenLineEndTakesOneRow) {
  Screen screen = cleared_screen();
  screen.write_item(std::string(80, 'a'));
  expect_cursor(screen, 1, 81);  // waiting to wrap
  // The pending wrap and the line end count as one move. Taking both would put the cursor on row 3
  // and leave a blank row after each full line.
  screen.end_line();
  expect_cursor(screen, 2, 1);
  screen.write_item("next");
  EXPECT_EQ(row_text(screen, 2), "next");
}

TEST(Screen, DeferredWrapBreaksBeforeTheNextCharacter) {
  Screen screen = cleared_screen();
  screen.write_item(std::string(80, 'a'));
  screen.write_code('z');
  EXPECT_EQ(row_text(screen, 2), "z");
  expect_cursor(screen, 2, 2);
}

TEST(Screen, FastCaseMatchesTheCharacterWriter) {
  Screen fast = cleared_screen();
  Screen slow = cleared_screen();
  fast.set_colour(12);
  slow.set_colour(12);
  fast.write_item("xy");
  slow.write_item("xy");
  // After "xy" the cursor is in column 3, so 78 characters end exactly at column 80. The item
  // needs no new line, and both ways of writing must leave the same state.
  const std::string rest(78, 'q');
  fast.write_item(rest);
  for (char c : rest) slow.write_code(static_cast<std::uint8_t>(c));
  EXPECT_EQ(fast, slow);
  expect_cursor(fast, 1, 81);
}

TEST(Screen, NameAgainstTheOutcomeTexts) {
  // The name lengths below depend on this size: 22 + 58 = 80 fits on one row, 23 + 58 = 81 does
  // not.
  ASSERT_EQ(kCaughtText.size(), 58u);
  struct Case {
    std::size_t name_length;
    const std::string* text;
    bool text_on_next_row;
  } cases[] = {
      {22, &kCaughtText, false},
      {23, &kCaughtText, true},
      {20, &kNewUserText, false},
      {21, &kNewUserText, true},
  };
  for (const Case& c : cases) {
    Screen screen = cleared_screen();
    screen.write_item(std::string(c.name_length, 'N'));
    screen.write_item(*c.text);
    screen.end_line();
    const std::string name(c.name_length, 'N');
    if (c.text_on_next_row) {
      EXPECT_EQ(row_text(screen, 1), name) << c.name_length;
      EXPECT_EQ(row_text(screen, 2), *c.text) << c.name_length;
      expect_cursor(screen, 3, 1);
    } else {
      EXPECT_EQ(row_text(screen, 1), name + *c.text) << c.name_length;
      EXPECT_EQ(row_text(screen, 2), "") << c.name_length;
      expect_cursor(screen, 2, 1);  // the line end after column 80 leaves no blank row
    }
  }
}

TEST(Screen, EmptyItemWritesNothing) {
  Screen screen = cleared_screen();
  screen.write_item("abc");
  screen.write_item("");
  expect_cursor(screen, 1, 4);
  screen.end_line();
  // An empty item in column 1 must not use up the row: the text that follows still starts on row
  // 2.
  screen.write_item("");
  screen.write_item(kCaughtText);
  EXPECT_EQ(row_text(screen, 2), kCaughtText);
}

TEST(Screen, LineFeedInsideAnItemBreaksTheRow) {
  Screen screen = cleared_screen();
  screen.write_item("AB\nCD");
  EXPECT_EQ(row_text(screen, 1), "AB");
  EXPECT_EQ(row_text(screen, 2), "CD");
  expect_cursor(screen, 2, 3);
}

TEST(Screen, LineEndOnTheLastViewportRowScrollsAndKeepsTheBottomRow) {
  Screen screen = cleared_screen();
  for (int row = 1; row <= 24; ++row) {
    screen.write_item("row " + std::to_string(row));
    // No line end follows row 24, so the one scroll happens below, after the colour has changed.
    if (row < 24) screen.end_line();
  }
  screen.set_colour(27);
  expect_cursor(screen, 24, 7);
  screen.end_line();
  expect_cursor(screen, 24, 1);
  EXPECT_EQ(screen.scrolls(), 1u);
  EXPECT_EQ(row_text(screen, 1), "row 2");
  EXPECT_EQ(row_text(screen, 23), "row 24");
  for (int column = 1; column <= 80; ++column) {
    // The new blank row carries the colour in force (blinking light cyan on black); the
    // bottom row keeps the blank of the clear.
    ASSERT_EQ(screen.cell(24, column), (Cell{' ', kBlinkingLightCyan})) << column;
    ASSERT_EQ(screen.cell(25, column), (Cell{' ', 0x07})) << column;
  }
}

TEST(Screen, WrapOnTheLastViewportRowScrolls) {
  Screen screen = cleared_screen();
  for (int row = 1; row < 24; ++row) screen.end_line();
  screen.write_item(std::string(80, 'a'));
  // The full row 24 leaves the cursor at column 81, so "b" needs a new line, which scrolls the row
  // of a's up to row 23.
  screen.write_item("b");
  EXPECT_EQ(row_text(screen, 23), std::string(80, 'a'));
  EXPECT_EQ(row_text(screen, 24), "b");
  EXPECT_EQ(row_text(screen, 25), "");
  expect_cursor(screen, 24, 2);
}

// A tab at column 81 wraps first and then advances to column 9 of the next row. Cursor right and
// left cross row edges but stop at the viewport's corners, and up and down stop at its first and
// last rows. None of these codes may scroll, even on row 24.
TEST(Screen, ControlCodes) {
  struct Case {
    const char* name;
    int row, column;  // cursor before
    std::uint8_t code;
    int row_after, column_after;
  } cases[] = {
      {"tab from column 1", 3, 1, kTab, 3, 9},
      {"tab from column 8", 3, 8, kTab, 3, 9},
      {"tab from column 9", 3, 9, kTab, 3, 17},
      {"tab from column 80", 3, 80, kTab, 3, 81},
      {"tab waiting to wrap", 3, 81, kTab, 4, 9},
      {"home", 7, 30, kHome, 1, 1},
      {"line feed", 7, 30, kLineFeed, 8, 1},
      {"carriage return", 7, 30, kCarriageReturn, 8, 1},
      {"right", 7, 30, kCursorRight, 7, 31},
      {"right at the last column", 7, 80, kCursorRight, 8, 1},
      {"right at the viewport's end", 24, 80, kCursorRight, 24, 80},
      {"left", 7, 30, kCursorLeft, 7, 29},
      {"left at column 1", 7, 1, kCursorLeft, 6, 80},
      {"left at the top left", 1, 1, kCursorLeft, 1, 1},
      {"up", 7, 30, kCursorUp, 6, 30},
      {"up on row 1", 1, 30, kCursorUp, 1, 30},
      {"down", 7, 30, kCursorDown, 8, 30},
      {"down on the last viewport row", 24, 30, kCursorDown, 24, 30},
      {"bell", 7, 30, kBell, 7, 30},
  };
  for (const Case& c : cases) {
    Screen screen = cleared_screen();
    for (int row = 1; row < c.row; ++row) screen.end_line();
    // Column 81 takes 80 dots, which leaves the wrap pending; column 1 takes an empty item, which
    // moves nothing.
    screen.write_item(std::string(static_cast<std::size_t>(c.column - 1), '.'));
    screen.write_code(c.code);
    EXPECT_EQ(screen.cursor_row(), c.row_after) << c.name;
    EXPECT_EQ(screen.cursor_column(), c.column_after) << c.name;
    EXPECT_EQ(screen.scrolls(), 0u) << c.name;
  }
}

TEST(Screen, TabWritesSpacesInTheCurrentAttribute) {
  Screen screen = cleared_screen();
  screen.set_colour(12);
  screen.write_item("ab\tc");
  for (int column = 3; column <= 8; ++column) {
    // A tab that only moved the cursor would leave the cleared blanks in 07h here.
    EXPECT_EQ(screen.cell(1, column), (Cell{' ', kLightRed})) << column;
  }
  EXPECT_EQ(screen.cell(1, 9), (Cell{'c', kLightRed}));
}

TEST(Screen, FormFeedClearsWithTheFillAttribute) {
  Screen screen = cleared_screen();
  screen.set_colour(14);
  screen.write_item("abc\fd");
  EXPECT_EQ(screen.clears(), 2u);
  EXPECT_EQ(screen.cell(1, 1), (Cell{'d', kYellow}));
  EXPECT_EQ(screen.cell(25, 80), (Cell{' ', kYellow}));
  expect_cursor(screen, 1, 2);
}

TEST(Screen, OtherLowCodesAreGlyphs) {
  std::string item;
  // The codes below 32 missing from this list are 7, 9 to 13 and 28 to 31, which act on the screen
  // instead of showing a glyph.
  for (int code : {0,  1,  2,  3,  4,  5,  6,  8,  14, 15,  16,  17, 18,
                   19, 20, 21, 22, 23, 24, 25, 26, 27, 127, 155, 255}) {
    item += static_cast<char>(code);
  }
  Screen screen = cleared_screen();
  screen.write_item(item);
  for (std::size_t i = 0; i < item.size(); ++i) {
    // The cast back to unsigned matters for 155 and 255, which are negative where char is signed.
    EXPECT_EQ(screen.cell(1, static_cast<int>(i) + 1).code, static_cast<std::uint8_t>(item[i]));
  }
  expect_cursor(screen, 1, static_cast<int>(item.size()) + 1);
}

// From row 5 the line ends lead to rows 6 and 7, the cursor-up code returns to 6, and the next
// line end reaches 7, so only row 6 stays blank. From row 24 that third line end starts on row 23
// and does not scroll; the other three do, lifting the caught text to row 21.
TEST(Screen, LockoutSequenceLeavesOneBlankRow) {
  for (int caught_row : {5, 24}) {
    Screen screen = cleared_screen();
    for (int row = 1; row < caught_row; ++row) screen.end_line();
    screen.write_item("NAME");
    screen.write_item(kCaughtText);
    screen.end_line();
    screen.set_colour(27);
    screen.write_item(std::string(5, static_cast<char>(kBell)));
    screen.end_line();
    screen.write_item(std::string(1, static_cast<char>(kCursorUp)));
    screen.end_line();
    screen.write_item(kLockoutText + "NAME to L.LST.");
    screen.end_line();
    EXPECT_EQ(screen.bells(), 5u);
    // At the bottom, three of the four line ends scroll.
    const int message_row = caught_row < 24 ? caught_row : 21;
    EXPECT_EQ(row_text(screen, message_row), "NAME" + kCaughtText) << caught_row;
    EXPECT_EQ(row_text(screen, message_row + 1), "") << caught_row;
    EXPECT_EQ(row_text(screen, message_row + 2), kLockoutText + "NAME to L.LST.") << caught_row;
    EXPECT_EQ(screen.cell(message_row + 2, 1).attribute, kBlinkingLightCyan);
  }
}

TEST(Screen, ReportTextKeepsTheCellAttributes) {
  Screen screen = cleared_screen();  // blanks in 07h
  screen.set_colour(12);
  screen.write_item("");
  screen.end_line();
  screen.set_colour(14);
  // Each CR LF pair is one line end here, although either code written alone also starts a new
  // row. The text takes the 07h already in the cells, not colour 14.
  screen.write_report_text("\r\nFile not found\r\n");
  EXPECT_EQ(row_text(screen, 2), "");
  EXPECT_EQ(row_text(screen, 3), "File not found");
  EXPECT_EQ(screen.cell(3, 1), (Cell{'F', 0x07}));
  expect_cursor(screen, 4, 1);
}

TEST(Screen, ReportLineEndsStayOnTheLastViewportRow) {
  Screen screen = cleared_screen();
  for (int row = 1; row < 24; ++row) screen.end_line();
  screen.write_item("last message");
  screen.end_line();  // scrolls: the cursor is on row 24, which is blank
  // The three line ends each scroll, taking "last message" from row 23 to row 20. The blank row 24
  // left by the earlier line end becomes row 21.
  screen.write_report_text("\r\nReport\r\n\r\nHit any key");
  expect_cursor(screen, 24, 12);
  EXPECT_EQ(row_text(screen, 20), "last message");
  EXPECT_EQ(row_text(screen, 21), "");
  EXPECT_EQ(row_text(screen, 22), "Report");
  EXPECT_EQ(row_text(screen, 23), "");
  EXPECT_EQ(row_text(screen, 24), "Hit any key");
  EXPECT_EQ(row_text(screen, 25), "");
}

TEST(Screen, SetColourKeepsTheBackground) {
  Screen screen = cleared_screen();
  screen.set_colour(27);
  EXPECT_EQ(screen.foreground(), 27);
  EXPECT_EQ(screen.attribute(), kBlinkingLightCyan);
  // The fill attribute follows the colour at once, so later clears and scrolled-in rows use it.
  EXPECT_EQ(screen.fill_attribute(), kBlinkingLightCyan);
  screen.write_item("x");
  EXPECT_EQ(screen.cell(1, 1), (Cell{'x', kBlinkingLightCyan}));
}

TEST(Screen, FortyColumns) {
  Screen screen = cleared_screen(Geometry{40, 25});
  screen.write_item(std::string(39, 'a'));
  // The fit rule uses the screen's own width: 39 + 2 = 41 exceeds 40, so "bc" moves down. Then 2 +
  // 38 = 40 fits and leaves the wrap pending at column 41.
  screen.write_item("bc");
  EXPECT_EQ(row_text(screen, 2), "bc");
  screen.write_item(std::string(38, 'd'));
  expect_cursor(screen, 2, 41);
}

}  // namespace
}  // namespace textio
