#include "textio/display.h"

#include "textio/host/host.h"
#include "textio/run.h"

namespace textio {

namespace {
bool g_terminal = false;
}  // namespace

void display_start() {
  host::keep_standard_streams_open();
  host::ignore_break_keys();
  host::Host& host = run_host();
  g_terminal = host.is_terminal(host.standard_output());
  if (g_terminal) host.start_terminal(host.standard_output());
}

bool display_write(std::string_view bytes) {
  return run_host().write_bytes(run_host().standard_output(), bytes);
}

bool display_can_wait_for_key() { return run_host().is_terminal(run_host().standard_input()); }

void display_wait_for_key() { run_host().wait_for_key(run_host().standard_input()); }

void display_end() {
  if (g_terminal) run_host().end_terminal(run_host().standard_output());
}

}  // namespace textio
