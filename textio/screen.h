#pragma once
// The console as pure values: the PC text screen the door writes to (cells with attributes, a
// cursor with deferred wrap, a viewport that keeps the bottom row out) and the byte rules of
// the redirected route. Nothing here touches a terminal; textio/renderer.h draws a Screen.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textio/control_codes.h"

namespace textio {

inline constexpr std::uint8_t kLightGreyOnBlack = 0x07;  // the attribute before any colour
inline constexpr std::uint8_t kBlinkBit = 0x80;

// Control codes of the character writer besides bell, TAB, LF and CR (textio/control_codes.h);
// every other code below 32 is a glyph.
inline constexpr std::uint8_t kHome = 11;
inline constexpr std::uint8_t kFormFeed = 12;
inline constexpr std::uint8_t kCursorRight = 28;
inline constexpr std::uint8_t kCursorLeft = 29;
inline constexpr std::uint8_t kCursorUp = 30;
inline constexpr std::uint8_t kCursorDown = 31;

inline constexpr int kTabStop = 8;

struct Geometry {
  int columns = 80;  // W
  int rows = 25;     // R; rows 1 to R-1 are the viewport
  bool operator==(const Geometry&) const = default;
};

// W is 40 only on a terminal exactly 40 columns wide; R is 43 or 50 only on a terminal with
// exactly that many rows. A smaller terminal shows part of the screen.
Geometry geometry_for_terminal(int terminal_rows, int terminal_columns);

// Blink bit, background in bits 6 to 4, foreground in bits 3 to 0.
std::uint8_t attribute_for(int foreground, int background);

// The fit rule: an item that does not fit in what is left of the line starts on a new one,
// unless it already starts at column 1. `column` may lie past the line on the redirected route.
bool item_needs_new_line(int column, std::size_t length, int width);

struct Cell {
  std::uint8_t code = ' ';
  std::uint8_t attribute = kLightGreyOnBlack;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  explicit Screen(Geometry geometry = {});

  const Geometry& geometry() const { return geometry_; }
  int viewport_rows() const { return geometry_.rows - 1; }
  const Cell& cell(int row, int column) const;  // 1-based
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }  // W+1: waiting to wrap
  int foreground() const { return foreground_; }
  std::uint8_t attribute() const { return attribute_; }
  std::uint8_t fill_attribute() const { return fill_attribute_; }

  // What happened to the whole screen since it was made, for the renderer: clears (and the
  // fill of the last one), scrolls of the viewport, bells.
  std::uint64_t clears() const { return clears_; }
  std::uint8_t last_clear_fill() const { return last_clear_fill_; }
  std::uint64_t scrolls() const { return scrolls_; }
  std::uint64_t bells() const { return bells_; }

  void clear();
  void set_colour(int foreground);  // 0 to 31; the console checks the range
  void write_item(std::string_view item);
  void end_line();
  void write_code(std::uint8_t code);  // the character writer

  // The failure report and the key prompt, written past the item operations: each byte takes
  // the cell's attribute as it stands, and a line end keeps the cursor on the viewport's last
  // row, scrolling the viewport so that the text stays readable.
  void write_report_text(std::string_view text);

  bool operator==(const Screen&) const = default;

 private:
  Cell& cell_at(int row, int column);
  void store(std::uint8_t code, std::uint8_t attribute);
  void new_line();
  void scroll_viewport();

  Geometry geometry_;
  std::vector<Cell> cells_;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  int foreground_ = 7;
  int background_ = 0;
  std::uint8_t attribute_ = kLightGreyOnBlack;
  std::uint8_t fill_attribute_ = kLightGreyOnBlack;
  std::uint64_t clears_ = 0;
  std::uint8_t last_clear_fill_ = kLightGreyOnBlack;
  std::uint64_t scrolls_ = 0;
  std::uint64_t bells_ = 0;
};

// The redirected route: bytes for standard output instead of cells. The column counter is
// 8 bits wide, as the PC kept it; only the fit rule reads it.
class RedirectedText {
 public:
  explicit RedirectedText(int width = 80) : width_(width) {}

  std::uint8_t column() const { return column_; }
  void write_item(std::string_view item);
  void end_line();

  // The bytes made since the last take, for one write.
  std::string take_bytes();

 private:
  void write_code(std::uint8_t code);

  int width_;
  std::uint8_t column_ = 1;
  std::string bytes_;
};

}  // namespace textio
