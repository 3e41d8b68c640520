#include "textio/display.h"

#include "textio/host/host.h"

namespace textio {

namespace {
bool g_terminal = false;
}  // namespace

void display_start() {
  host::keep_standard_streams_open();
  host::ignore_break_keys();
  g_terminal = host::is_terminal(host::standard_output());
  if (g_terminal) host::start_terminal(host::standard_output());
}

bool display_write(std::string_view bytes) {
  return host::write_bytes(host::standard_output(), bytes);
}

bool display_can_wait_for_key() { return host::is_terminal(host::standard_input()); }

void display_wait_for_key() { host::wait_for_key(host::standard_input()); }

void display_end() {
  if (g_terminal) host::end_terminal(host::standard_output());
}

}  // namespace textio
