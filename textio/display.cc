/*
 * Passes bytes straight to standard output with no screen model between. display_start comes
 * first: it records whether that output is a terminal, and display_end relies on the record to end
 * just a terminal that was started.
 */
#include "textio/display.h"

#include "textio/host/host.h"

namespace textio {

void display_start(Run& run) {
  host::keep_standard_streams_open();
  host::ignore_break_keys();
  host::Host& host = run.host();
  run.display_terminal() = host.is_terminal(host.standard_output());
  if (run.display_terminal()) host.start_terminal(host.standard_output());
}

bool display_write(Run& run, std::string_view bytes) {
  return run.host().write_bytes(run.host().standard_output(), bytes);
}

bool display_can_wait_for_key(Run& run) {
  return run.host().is_terminal(run.host().standard_input());
}

void display_wait_for_key(Run& run) { run.host().wait_for_key(run.host().standard_input()); }

void display_end(Run& run) {
  if (run.display_terminal()) run.host().end_terminal(run.host().standard_output());
}

}  // namespace textio
