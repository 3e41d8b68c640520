#pragma once
// From one Screen to the next as ECMA-48 bytes. The terminal is assumed to show the screen
// last drawn; the renderer repeats the clears and scrolls that happened since (scrolls inside
// a scroll region of the viewport rows, so the bottom row never moves), then sends the cells
// that differ, each code as its code page 437 glyph, so no cell ever reaches the terminal as a
// control code.

#include <cstdint>
#include <string>
#include <string_view>

#include "textio/screen.h"

namespace textio {

// The terminal the screen is drawn on: its size (cells outside it are not shown) and whether
// it takes UTF-8.
struct TerminalView {
  int rows = 25;
  int columns = 80;
  bool utf8 = true;
};

// Named sequences, shared with the tests.
inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
inline constexpr std::string_view kEraseDisplay = "\x1b[2J";
inline constexpr std::string_view kCursorHome = "\x1b[H";
inline constexpr std::string_view kResetScrollRegion = "\x1b[r";
inline constexpr std::string_view kResetAttributes = "\x1b[0m";

// SGR for a PC attribute: foreground (8 to 15 the bright ones), background, blink.
std::string sgr_for(std::uint8_t attribute);
// Cursor position, 1-based.
std::string cursor_to(int row, int column);

// Start of a run: the cursor hidden and the scroll region set to the viewport rows shown.
std::string render_start(const Geometry& geometry, const TerminalView& view);

// The bytes that turn `drawn` into `current` on the terminal. With no `drawn` screen yet the
// terminal is cleared first, whatever it showed.
std::string render(const Screen* drawn, const Screen& current, const TerminalView& view);

// End of a run: scroll region and attributes reset, nothing erased, the cursor shown at the
// screen's cursor.
std::string render_end(const Screen& current, const TerminalView& view);
// What a run that a signal ends sends the terminal, from wherever the screen then is: the scroll
// region, colours and cursor put back, and a line end.
std::string render_abrupt_end();

}  // namespace textio
