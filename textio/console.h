#pragma once
// Console output: the sysop's screen (a terminal mirroring the PC text-screen model in
// textio/screen.h), or the redirected route when standard output is not a terminal.

#include <string>
#include <string_view>

namespace textio {

// Start-up: decides the routes, takes the geometry and hides the cursor.
void console_start();

void clear_screen();
void set_colour(int foreground);  // 0 to 31; 16 to 31 blink
void write_item(std::string_view item);
void write_item_and_end_line(std::string_view item);
void end_line();

bool standard_input_redirected();
bool standard_output_redirected();

// For the failure report and the key prompt only: bytes for standard output outside the item
// operations (no fit rule, no colour). On the screen they continue at the cursor, which their
// line ends move; redirected, they are written as they are.
void write_report_text(std::string_view text);

// End of run: what is still buffered is written; on a terminal the scroll region and the
// attributes are reset, nothing is erased, and the cursor is shown at the screen's cursor.
void restore_console();

}  // namespace textio
