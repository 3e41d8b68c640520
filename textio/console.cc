#include "textio/console.h"

#include <optional>
#include <string>
#include <utility>

#include "textio/failure.h"
#include "textio/host/host.h"
#include "textio/renderer.h"
#include "textio/run.h"
#include "textio/screen.h"

namespace textio {
namespace {

constexpr int kLowestColour = 0;
constexpr int kHighestColour = 31;
constexpr int kDefaultRows = 25;
constexpr int kDefaultColumns = 80;

struct Console {
  bool input_redirected = true;
  bool output_redirected = true;

  // Screen route: the model, the screen the terminal was last brought to, and the terminal.
  bool started = false;
  Screen screen;
  std::optional<Screen> drawn;
  TerminalView view;

  // Redirected route.
  RedirectedText redirected;
};

}  // namespace

// The run's console (textio/run.h).
struct ConsoleState : Console {};
ConsoleState* make_console_state() { return new ConsoleState; }
void drop_console_state(ConsoleState* state) { delete state; }

namespace {

Console& console() { return current_run().console(); }

bool on_screen() { return !console().output_redirected && console().started; }

// Brings the terminal to the model, or writes the redirected bytes made so far.
void flush() {
  Console& c = console();
  if (on_screen()) {
    const std::string bytes = render(c.drawn ? &*c.drawn : nullptr, c.screen, c.view);
    c.drawn = c.screen;
    run_host().write_bytes(run_host().standard_output(), bytes);
  } else {
    run_host().write_bytes(run_host().standard_output(), c.redirected.take_bytes());
  }
}

}  // namespace

void console_start() {
  Console& c = console();
  c.input_redirected = !run_host().is_terminal(run_host().standard_input());
  c.output_redirected = !run_host().is_terminal(run_host().standard_output());
  if (c.output_redirected) return;
  const bool utf8 = run_host().start_terminal(run_host().standard_output());
  int rows = kDefaultRows;
  int columns = kDefaultColumns;
  if (!run_host().terminal_size(run_host().standard_output(), rows, columns)) {
    rows = kDefaultRows;
    columns = kDefaultColumns;
  }
  c.view = TerminalView{rows, columns, utf8};
  c.screen = Screen(geometry_for_terminal(rows, columns));
  c.drawn.reset();
  c.started = true;
  run_host().write_bytes(run_host().standard_output(), render_start(c.screen.geometry(), c.view));
  host::set_ending_terminal_bytes(render_abrupt_end());
}

void clear_screen() {
  if (on_screen()) console().screen.clear();
}

[[gnu::noinline]] void set_colour(int foreground) {
  TEXTIO_CALL_SITE;
  if (foreground < kLowestColour || foreground > kHighestColour) fail(kIllegalFunctionCall);
  console().screen.set_colour(foreground);
}

void write_item(std::string_view item) {
  if (on_screen()) {
    console().screen.write_item(item);
  } else {
    console().redirected.write_item(item);
  }
}

void end_line() {
  if (on_screen()) {
    console().screen.end_line();
  } else {
    console().redirected.end_line();
  }
  flush();
}

void write_item_and_end_line(std::string_view item) {
  write_item(item);
  end_line();
}

bool standard_input_redirected() { return console().input_redirected; }
bool standard_output_redirected() { return console().output_redirected; }

void write_report_text(std::string_view text) {
  if (on_screen()) {
    console().screen.write_report_text(text);
    flush();
  } else {
    flush();
    run_host().write_bytes(run_host().standard_output(), text);
  }
}

void restore_console() {
  flush();
  if (on_screen()) {
    run_host().write_bytes(run_host().standard_output(),
                           render_end(console().screen, console().view));
    run_host().end_terminal(run_host().standard_output());
  }
}

}  // namespace textio
