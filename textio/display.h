#pragma once
// A display file shown to the caller on standard output, outside the console's screen model:
// twincatch-notice writes the bytes a caller's terminal is to get, and waits for a key only
// where standard input is a terminal that can give one.

#include <string_view>

#include "textio/run.h"

namespace textio {

// Start-up: the standard streams kept open, the break keys and a closed reader ending nothing;
// a terminal on standard output readied for escape sequences.
void display_start(Run& run);

// Writes `bytes` as they are; false when standard output refused them.
bool display_write(Run& run, std::string_view bytes);

// Whether a key can be waited for: standard input is a terminal.
bool display_can_wait_for_key(Run& run);
// Waits for one key on that terminal.
void display_wait_for_key(Run& run);

// End: the terminal put back as display_start found it.
void display_end(Run& run);

}  // namespace textio
