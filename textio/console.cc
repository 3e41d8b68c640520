/*
 * Sends a run's text down one of two routes: a screen model mirrored on a terminal, or a plain
 * buffer when standard output is redirected. console_start chooses the route and has to come
 * first, since a fresh state counts as redirected. Item writes change the model or the buffer and
 * send nothing themselves. The bytes go out in flush, which line ends, report text and the end of
 * the run call.
 */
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
  // Empty until the first flush, when render gets a null pointer instead of an earlier screen.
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

Console& console(Run& run) { return run.console(); }

bool on_screen(Run& run) { return !console(run).output_redirected && console(run).started; }

// Brings the terminal to the model, or writes the redirected bytes made so far.
void flush(Run& run) {
  Console& c = console(run);
  if (on_screen(run)) {
    const std::string bytes = render(c.drawn ? &*c.drawn : nullptr, c.screen, c.view);
    // Remembered after rendering, so that the next render starts from the screen these bytes
    // describe.
    c.drawn = c.screen;
    run.host().write_bytes(run.host().standard_output(), bytes);
  } else {
    run.host().write_bytes(run.host().standard_output(), c.redirected.take_bytes());
  }
}

}  // namespace

void console_start(Run& run) {
  Console& c = console(run);
  c.input_redirected = !run.host().is_terminal(run.host().standard_input());
  c.output_redirected = !run.host().is_terminal(run.host().standard_output());
  // A redirected run stops here with started still false, so no terminal sequence is written and
  // restore_console has no terminal to end.
  if (c.output_redirected) return;
  const bool utf8 = run.host().start_terminal(run.host().standard_output());
  int rows = kDefaultRows;
  int columns = kDefaultColumns;
  if (!run.host().terminal_size(run.host().standard_output(), rows, columns)) {
    // Both values are set again because the query takes them by reference and may have changed one
    // before it failed.
    rows = kDefaultRows;
    columns = kDefaultColumns;
  }
  c.view = TerminalView{rows, columns, utf8};
  c.screen = Screen(geometry_for_terminal(rows, columns));
  c.drawn.reset();
  c.started = true;
  run.host().write_bytes(run.host().standard_output(), render_start(c.screen.geometry(), c.view));
  host::set_ending_terminal_bytes(render_abrupt_end());
}

void clear_screen(Run& run) {
  if (on_screen(run)) console(run).screen.clear();
}

[[gnu::noinline]] void set_colour(Run& run, int foreground) {
  TEXTIO_CALL_SITE;
  // Checked before the route is looked at, so -1 or 32 fails on redirected output too, where the
  // colour itself has no effect on the text.
  if (foreground < kLowestColour || foreground > kHighestColour) fail(kIllegalFunctionCall);
  console(run).screen.set_colour(foreground);
}

void write_item(Run& run, std::string_view item) {
  if (on_screen(run)) {
    console(run).screen.write_item(item);
  } else {
    console(run).redirected.write_item(item);
  }
}

void end_line(Run& run) {
  if (on_screen(run)) {
    console(run).screen.end_line();
  } else {
    console(run).redirected.end_line();
  }
  flush(run);
}

void write_item_and_end_line(Run& run, std::string_view item) {
  write_item(run, item);
  end_line(run);
}

bool standard_input_redirected(Run& run) { return console(run).input_redirected; }
bool standard_output_redirected(Run& run) { return console(run).output_redirected; }

void write_report_text(Run& run, std::string_view text) {
  if (on_screen(run)) {
    console(run).screen.write_report_text(text);
    flush(run);
  } else {
    // Items still buffered go out first, otherwise the report would overtake text written before
    // it.
    flush(run);
    run.host().write_bytes(run.host().standard_output(), text);
  }
}

void restore_console(Run& run) {
  // The last unfinished line has not been sent yet. On a terminal it must be drawn before
  // render_end places the cursor; redirected, this flush is all there is to do.
  flush(run);
  if (on_screen(run)) {
    run.host().write_bytes(run.host().standard_output(),
                           render_end(console(run).screen, console(run).view));
    run.host().end_terminal(run.host().standard_output());
  }
}

}  // namespace textio
