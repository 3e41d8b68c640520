/*
 * Applies text and control codes to a grid of cells, or turns them into bytes when output is
 * redirected. Both routes first put an item through the same fit rule, then handle its codes. On
 * the screen, a full line leaves the cursor at W+1, and the wrap waits for the next stored
 * character. new_line moves down or, on the viewport's last row, scrolls, which keeps the cursor
 * off the bottom row. Clears, scrolls and bells are also counted, so that they can be replayed
 * when the screen is drawn.
 */
#include "textio/screen.h"

#include <algorithm>

namespace textio {
namespace {

constexpr int kWideColumns = 80;
constexpr int kNarrowColumns = 40;
constexpr int kStandardRows = 25;
constexpr int kEgaRows = 43;
constexpr int kVgaRows = 50;
constexpr int kBlinkingColours = 16;  // foregrounds 16 to 31 blink

}  // namespace

Geometry geometry_for_terminal(int terminal_rows, int terminal_columns) {
  Geometry geometry;
  geometry.columns = terminal_columns == kNarrowColumns ? kNarrowColumns : kWideColumns;
  geometry.rows =
      terminal_rows == kEgaRows || terminal_rows == kVgaRows ? terminal_rows : kStandardRows;
  return geometry;
}

std::uint8_t attribute_for(int foreground, int background) {
  const int blink = foreground >= kBlinkingColours ? kBlinkBit : 0;
  // Foreground 20 on background 1 gives 128 + 16 + 4 = 148; the masks keep each part within its
  // bits.
  return static_cast<std::uint8_t>(blink + (background & 7) * 16 + (foreground & 15));
}

bool item_needs_new_line(int column, std::size_t length, int width) {
  // Signed, because a column past the line can make the remainder negative. With width 80, 5
  // characters fit at column 76 (5 left) but not at 77 (4 left).
  const long long columns_left = width - (column - 1);
  return column != 1 && static_cast<long long>(length) > columns_left;
}

// --- Screen ----------------------------------------------------------------------------

Screen::Screen(Geometry geometry)
    : geometry_(geometry),
      cells_(static_cast<std::size_t>(geometry.rows) * static_cast<std::size_t>(geometry.columns)) {
}

// Expects rows 1 to R and columns 1 to W, so a cursor at W+1 must wrap first.
const Cell& Screen::cell(int row, int column) const {
  return cells_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(geometry_.columns) +
                static_cast<std::size_t>(column - 1)];
}

Cell& Screen::cell_at(int row, int column) {
  return const_cast<Cell&>(static_cast<const Screen&>(*this).cell(row, column));
}

void Screen::clear() {
  std::fill(cells_.begin(), cells_.end(), Cell{' ', fill_attribute_});
  cursor_row_ = 1;
  cursor_column_ = 1;
  ++clears_;
  last_clear_fill_ = fill_attribute_;
}

void Screen::set_colour(int foreground) {
  foreground_ = foreground;
  attribute_ = attribute_for(foreground_, background_);
  fill_attribute_ = attribute_;
}

void Screen::write_item(std::string_view item) {
  if (item_needs_new_line(cursor_column_, item.size(), geometry_.columns)) end_line();
  if (item.empty()) return;
  // After the fit rule this is false just for an item longer than a whole line, which then wraps
  // character by character below.
  const bool fits = cursor_column_ - 1 + static_cast<long long>(item.size()) <= geometry_.columns;
  const bool printable = std::none_of(item.begin(), item.end(),
                                      [](char c) { return static_cast<std::uint8_t>(c) < 32; });
  if (fits && printable) {
    // The common case: one pass into the row, which may leave the cursor waiting to wrap.
    Cell* cell = &cell_at(cursor_row_, cursor_column_);
    for (char c : item) *cell++ = Cell{static_cast<std::uint8_t>(c), attribute_};
    cursor_column_ += static_cast<int>(item.size());
    return;
  }
  for (char c : item) write_code(static_cast<std::uint8_t>(c));
}

void Screen::end_line() { write_code(kCarriageReturn); }

void Screen::write_code(std::uint8_t code) {
  const int last_row = viewport_rows();
  const int width = geometry_.columns;
  switch (code) {
    case kBell:
      ++bells_;
      break;
    case kTab:
      // Stores at least one space: 8 from column 1, 1 from column 8. At W+1 the first space wraps,
      // and the rest fill up to column 9.
      do {
        store(' ', attribute_);
      } while ((cursor_column_ - 1) % kTabStop != 0);
      break;
    // Each of the two codes is a full line end here, so a CR LF pair moves down two lines, unlike
    // in write_report_text.
    case kLineFeed:
    case kCarriageReturn:
      new_line();
      break;
    case kHome:
      cursor_row_ = 1;
      cursor_column_ = 1;
      break;
    case kFormFeed:
      clear();
      break;
    case kCursorRight:
      if (cursor_column_ < width) {
        ++cursor_column_;
      } else if (cursor_row_ < last_row) {
        ++cursor_row_;
        cursor_column_ = 1;
      }
      break;
    case kCursorLeft:
      if (cursor_column_ > 1) {
        --cursor_column_;
      } else if (cursor_row_ > 1) {
        --cursor_row_;
        cursor_column_ = width;
      }
      break;
    case kCursorUp:
      if (cursor_row_ > 1) --cursor_row_;
      break;
    case kCursorDown:
      if (cursor_row_ < last_row) ++cursor_row_;
      break;
    default:
      store(code, attribute_);
      break;
  }
}

void Screen::write_report_text(std::string_view text) {
  for (char c : text) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code == kCarriageReturn) {
      cursor_column_ = 1;
    } else if (code == kLineFeed) {
      new_line();
    } else {
      // The PC's teletype output keeps the attribute of the cell it writes into.
      if (cursor_column_ > geometry_.columns) new_line();
      // The wrap comes before this because at W+1 cell_at would yield the attribute of the next
      // row's first cell.
      store(code, cell_at(cursor_row_, cursor_column_).attribute);
    }
  }
}

void Screen::store(std::uint8_t code, std::uint8_t attribute) {
  if (cursor_column_ > geometry_.columns) new_line();
  cell_at(cursor_row_, cursor_column_) = Cell{code, attribute};
  ++cursor_column_;
}

void Screen::new_line() {
  cursor_column_ = 1;
  if (cursor_row_ < viewport_rows()) {
    ++cursor_row_;
  } else {
    scroll_viewport();
  }
}

void Screen::scroll_viewport() {
  const auto width = static_cast<std::ptrdiff_t>(geometry_.columns);
  const auto viewport_end = cells_.begin() + width * viewport_rows();
  // The ranges overlap, which std::copy allows as the destination starts first. At 80 by 25, cells
  // 80 to 1919 move to 0 to 1839, and 1840 to 1919 are then blanked.
  std::copy(cells_.begin() + width, viewport_end, cells_.begin());
  std::fill(viewport_end - width, viewport_end, Cell{' ', fill_attribute_});
  ++scrolls_;
}

// --- RedirectedText --------------------------------------------------------------------

void RedirectedText::write_item(std::string_view item) {
  if (item_needs_new_line(column_, item.size(), width_)) end_line();
  for (char c : item) write_code(static_cast<std::uint8_t>(c));
}

void RedirectedText::end_line() { write_code(kCarriageReturn); }

void RedirectedText::write_code(std::uint8_t code) {
  switch (code) {
    case kCarriageReturn:
    case kLineFeed:
      bytes_ += kLineEnd;
      column_ = 1;
      break;
    case kHome:
    case kFormFeed:
      bytes_ += static_cast<char>(code);
      column_ = 1;
      break;
    case kTab: {
      bytes_ += static_cast<char>(code);
      // The 8-bit arithmetic wraps: column 10 goes to 17, while column 0, reached after 255, gives
      // 255 here and goes to 257, stored as 1.
      const auto before = static_cast<std::uint8_t>(column_ - 1);
      column_ = static_cast<std::uint8_t>((before / kTabStop + 1) * kTabStop + 1);
      break;
    }
    default:
      bytes_ += static_cast<char>(code);
      ++column_;
      break;
  }
}

std::string RedirectedText::take_bytes() {
  // The column stays as it is, so the fit rule carries on mid-line after a take.
  std::string bytes;
  bytes.swap(bytes_);
  return bytes;
}

}  // namespace textio
