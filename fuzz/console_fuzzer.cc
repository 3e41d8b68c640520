// The console model fed arbitrary operations and items, drawn after every operation. After
// each one: the cursor is inside the viewport (column W+1 only as the wait to wrap), the bottom
// row is as the last clear left it, the attribute is the colour's, and the terminal bytes are
// well formed: control sequences of the renderer's own forms, bells, line feeds of a scroll,
// and glyphs that are never a control (valid UTF-8 with no C0 or C1 code, or bytes that no
// terminal takes for one). The redirected route gets the same items; its only CRs are line ends.

#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "textio/renderer.h"
#include "textio/screen.h"

namespace {

constexpr char kEscape = 0x1b;

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}
void check(bool holds, const char* what) {
  if (!holds) broken(what);
}

void check_screen(const textio::Screen& screen) {
  const textio::Geometry& g = screen.geometry();
  check(screen.cursor_row() >= 1 && screen.cursor_row() <= g.rows - 1,
        "the cursor left the viewport's rows");
  check(screen.cursor_column() >= 1 && screen.cursor_column() <= g.columns + 1,
        "the cursor left the columns");
  check(screen.attribute() == textio::attribute_for(screen.foreground(), 0),
        "the attribute is not the colour's");
  const textio::Cell blank{
      ' ', screen.clears() > 0 ? screen.last_clear_fill() : textio::kLightGreyOnBlack};
  for (int column = 1; column <= g.columns; ++column) {
    check(screen.cell(g.rows, column) == blank, "the bottom row changed without a clear");
  }
}

// Length of the UTF-8 sequence at `at`, or 0 when it is not one or encodes a control.
std::size_t utf8_glyph(const std::string& bytes, std::size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
  if (length == 0 || at + length > bytes.size()) return 0;
  std::uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3F);
  }
  if (code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F)) return 0;
  return length;
}

// Every byte the renderer sends: CSI sequences (ESC [ parameters final letter), BEL, the LF
// that scrolls, and glyphs.
void check_terminal_bytes(const std::string& bytes, bool utf8, std::uint64_t bells) {
  std::uint64_t bells_seen = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == kEscape) {
      check(i + 1 < bytes.size() && bytes[i + 1] == '[', "an escape that is not a CSI");
      std::size_t j = i + 2;
      while (j < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[j])) ||
                                  bytes[j] == ';' || bytes[j] == '?')) {
        ++j;
      }
      check(j < bytes.size() && std::string_view("HJlhmr").find(bytes[j]) != std::string::npos,
            "a CSI the renderer does not send");
      i = j + 1;
    } else if (c == textio::kBell) {
      ++bells_seen;
      ++i;
    } else if (c == '\n') {
      ++i;
    } else if (utf8) {
      const std::size_t length = utf8_glyph(bytes, i);
      check(length > 0, "a glyph that is not UTF-8 or is a control");
      i += length;
    } else {
      check(c >= 0x20 && c != 0x7F && (c < 0x80 || c > 0x9F), "a control byte as a glyph");
      ++i;
    }
  }
  check(bells_seen == bells, "the bells sent are not the bells rung");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider input(bytes, size);
  const int rows = input.PickValueInArray({25, 43, 50, 24, 10});
  const int columns = input.PickValueInArray({80, 40, 132, 20});
  const textio::TerminalView view{rows, columns, input.ConsumeBool()};
  textio::Screen screen(textio::geometry_for_terminal(rows, columns));
  textio::RedirectedText redirected(screen.geometry().columns);
  std::optional<textio::Screen> drawn;
  std::string redirected_bytes;
  check_terminal_bytes(textio::render_start(screen.geometry(), view), view.utf8, 0);

  while (input.remaining_bytes() > 0) {
    switch (input.ConsumeIntegralInRange(0, 6)) {
      case 0:
        screen.clear();
        break;
      case 1:
        screen.set_colour(input.ConsumeIntegralInRange(0, 31));
        break;
      case 2: {
        const std::string item = input.ConsumeRandomLengthString(300);
        screen.write_item(item);
        redirected.write_item(item);
        break;
      }
      case 3:
        screen.end_line();
        redirected.end_line();
        break;
      case 4:
        screen.write_code(input.ConsumeIntegral<std::uint8_t>());
        break;
      case 5:
        screen.write_report_text(input.ConsumeRandomLengthString(100));
        break;
      case 6: {
        const std::string bytes_out = textio::render(drawn ? &*drawn : nullptr, screen, view);
        check_terminal_bytes(bytes_out, view.utf8, screen.bells() - (drawn ? drawn->bells() : 0));
        drawn = screen;
        break;
      }
    }
    check_screen(screen);
    redirected_bytes += redirected.take_bytes();
  }
  const std::string last = textio::render(drawn ? &*drawn : nullptr, screen, view);
  check_terminal_bytes(last, view.utf8, screen.bells() - (drawn ? drawn->bells() : 0));
  check_terminal_bytes(textio::render_end(screen, view), view.utf8, 0);

  // Redirected, every line end is CR LF (items may hold bare LFs, which also become CR LF).
  for (std::size_t at = redirected_bytes.find('\r'); at != std::string::npos;
       at = redirected_bytes.find('\r', at + 1)) {
    check(at + 1 < redirected_bytes.size() && redirected_bytes[at + 1] == '\n',
          "a CR without its LF on the redirected route");
  }
  return 0;
}
