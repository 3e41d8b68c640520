#pragma once
// Console output of a run (textio/run.h): the sysop's screen (a terminal mirroring the PC
// text-screen model in textio/screen.h), or the redirected route when standard output is not a
// terminal.

#include <string>
#include <string_view>

#include "textio/run.h"

namespace textio {

// Start-up: decides the routes, takes the geometry and hides the cursor.
void console_start(Run& run);

void clear_screen(Run& run);
void set_colour(Run& run, int foreground);  // 0 to 31; 16 to 31 blink
void write_item(Run& run, std::string_view item);
void write_item_and_end_line(Run& run, std::string_view item);
void end_line(Run& run);

bool standard_input_redirected(Run& run);
bool standard_output_redirected(Run& run);

// For the failure report and the key prompt only: bytes for standard output outside the item
// operations (no fit rule, no colour). On the screen they continue at the cursor, which their
// line ends move; redirected, they are written as they are.
void write_report_text(Run& run, std::string_view text);

// End of run: what is still buffered is written; on a terminal the scroll region and the
// attributes are reset, nothing is erased, and the cursor is shown at the screen's cursor.
void restore_console(Run& run);

}  // namespace textio
