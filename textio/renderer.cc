/*
 * Builds terminal output as strings and writes nothing itself. render keeps a model of what the
 * terminal shows, updates it in step with the clear or scroll it emits, then sends the cells where
 * model and current screen still differ. render_start has to come first, since the scroll step
 * relies on the region set there; render_end or render_abrupt_end undoes that region and the
 * hidden cursor.
 */
#include "textio/renderer.h"

#include <algorithm>
#include <vector>

#include "textio/cp437.h"

namespace textio {
namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, light grey) to ANSI's.
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kSgrForeground = 30;
constexpr int kSgrBrightForeground = 90;
constexpr int kSgrBackground = 40;
constexpr int kSgrBlink = 5;
constexpr int kUnknownAttribute = -1;

// Last row of the scroll region: the viewport, or as much of it as the terminal shows.
int scroll_bottom(const Geometry& geometry, const TerminalView& view) {
  // With 25 screen rows, a 25-row terminal gives 24 and a 20-row one gives 20.
  return std::min(geometry.rows - 1, view.rows);
}

// What the terminal shows of the screen: the cells inside both.
class Shown {
 public:
  Shown(int rows, int columns, Cell blank)
      : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns), blank) {}
  Cell& at(int row, int column) {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
  }
  // Going down from row 1 reads each source row before it is overwritten. With bottom 24 and 2
  // lines, row 1 takes row 3, and rows 23 and 24 become blank.
  void scroll_up(int bottom, int lines, Cell blank) {
    for (int row = 1; row <= bottom; ++row) {
      for (int column = 1; column <= columns_; ++column) {
        at(row, column) = row + lines <= bottom ? at(row + lines, column) : blank;
      }
    }
  }
  int rows() const { return rows_; }
  int columns() const { return columns_; }

 private:
  int rows_;
  int columns_;
  std::vector<Cell> cells_;
};

void append_glyph(std::string& out, std::uint8_t code, bool utf8) {
  if (utf8) {
    out += cp437_utf8(code);
  } else {
    out += cp437_byte(code);
  }
}

}  // namespace

std::string sgr_for(std::uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  const int foreground_code = foreground < 8 ? kSgrForeground + kPcToAnsi[foreground]
                                             : kSgrBrightForeground + kPcToAnsi[foreground - 8];
  // The leading 0 drops an earlier blink or colour. Attribute 0x1E has foreground 14 and
  // background 1, which gives 0;93;44.
  std::string sgr = "\x1b[0;" + std::to_string(foreground_code) + ';' +
                    std::to_string(kSgrBackground + kPcToAnsi[background]);
  if ((attribute & kBlinkBit) != 0) sgr += ';' + std::to_string(kSgrBlink);
  sgr += 'm';
  return sgr;
}

std::string cursor_to(int row, int column) {
  return "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

std::string render_start(const Geometry& geometry, const TerminalView& view) {
  std::string out(kHideCursor);
  const int bottom = scroll_bottom(geometry, view);
  // A scroll region needs at least two rows; render tests the same bound before it scrolls.
  if (bottom >= 2) out += "\x1b[1;" + std::to_string(bottom) + 'r';
  return out;
}

std::string render(const Screen* drawn, const Screen& current, const TerminalView& view) {
  const Geometry& geometry = current.geometry();
  const int rows = std::max(0, std::min(geometry.rows, view.rows));
  const int columns = std::max(0, std::min(geometry.columns, view.columns));
  std::string out;
  // No attribute equals -1, so the first one needed is sent whatever the terminal had in force.
  int sgr = kUnknownAttribute;
  auto set_attribute = [&](std::uint8_t attribute) {
    if (sgr == attribute) return;
    out += sgr_for(attribute);
    sgr = attribute;
  };

  const Cell cleared{' ', current.last_clear_fill()};
  Shown shown(rows, columns, cleared);
  if (drawn == nullptr || drawn->clears() != current.clears()) {
    // Set before the erase, which fills with the background in force; the model already holds
    // these blanks, so matching cells are not sent again.
    set_attribute(current.last_clear_fill());
    out += kEraseDisplay;
    out += kCursorHome;
  } else {
    for (int row = 1; row <= rows; ++row) {
      for (int column = 1; column <= columns; ++column) {
        shown.at(row, column) = drawn->cell(row, column);
      }
    }
    const int bottom = scroll_bottom(geometry, view);
    const std::uint64_t scrolls = current.scrolls() - drawn->scrolls();
    if (scrolls > 0 && bottom >= 2) {
      // A line feed on the region's last row scrolls the region alone; the blank rows it
      // brings in take the background in force, the fill attribute's.
      const int lines = static_cast<int>(std::min<std::uint64_t>(scrolls, bottom));
      set_attribute(current.fill_attribute());
      out += cursor_to(bottom, 1);
      out.append(static_cast<std::size_t>(lines), '\n');
      shown.scroll_up(bottom, lines, Cell{' ', current.fill_attribute()});
    }
  }

  for (int row = 1; row <= rows; ++row) {
    // 0 matches no column, so the first changed cell of a row gets a cursor move. If columns 5, 6
    // and 9 differ, moves go out before 5 and 9 only.
    int next_column = 0;  // where the terminal's cursor is on this row after the last cell sent
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = current.cell(row, column);
      if (shown.at(row, column) == cell) continue;
      if (column != next_column) out += cursor_to(row, column);
      set_attribute(cell.attribute);
      append_glyph(out, cell.code, view.utf8);
      next_column = column + 1;
    }
  }

  // The counts are running totals, so the difference is what rang since the last drawing.
  const std::uint64_t bells = current.bells() - (drawn != nullptr ? drawn->bells() : 0);
  out.append(static_cast<std::size_t>(bells), kBell);
  return out;
}

std::string render_end(const Screen& current, const TerminalView& view) {
  const Geometry& geometry = current.geometry();
  const int row = std::max(1, std::min(current.cursor_row(), view.rows));
  const int column =
      std::max(1, std::min({current.cursor_column(), geometry.columns, view.columns}));
  // Comes before the cursor move, because resetting the region sends the cursor home.
  std::string out(kResetScrollRegion);
  out += kResetAttributes;
  out += cursor_to(row, column);
  out += kShowCursor;
  return out;
}

std::string render_abrupt_end() {
  std::string out(kResetScrollRegion);
  out += kResetAttributes;
  out += kShowCursor;
  out += "\r\n";
  return out;
}

}  // namespace textio
