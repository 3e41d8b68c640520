/*
 * Turns the notice's lines into the bytes a terminal is sent, cut into parts at each pause. Each
 * line is split in two: render_text acts on the codes in the front piece, while caller_text makes
 * the rest harmless to the terminal, as it does the name put in for the user macro. Both pieces
 * land in the last element of one vector, so a pause only has to start a new element.
 */
#include "notice/notice_render.h"

#include <cstdint>
#include <optional>

#include "door/facts.h"
#include "textio/control_codes.h"
#include "textio/cp437.h"
#include "textio/renderer.h"

namespace notice {

namespace {

constexpr char kMacroMark = '@';
constexpr std::string_view kColourMacro = "@X";

// The starts of the notice's two lines that go on with caller text: after them nothing is a
// code, whatever the caller typed.
std::string indent() { return std::string(door::kNoticeIndentColumn - 1, textio::kBlank); }
std::string_view caller_text_after(std::string_view line) {
  for (const std::string_view text : {door::kNoticeCaughtText, door::kNoticeUsingText}) {
    const std::string start = indent() + std::string(text);
    // substr stops at the line's end, so a line shorter than the start compares unequal.
    if (line.substr(0, start.size()) == start) return line.substr(start.size());
  }
  // Empty, so render_notice's subtraction of sizes gives the whole line to render_text.
  return line.substr(line.size());
}

std::optional<int> hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

void append_byte(std::string& out, char byte, bool utf8) {
  // Where char is signed, a byte such as 0x82 is negative and would fail the test against 128.
  const auto code = static_cast<std::uint8_t>(byte);
  if (code >= 128 && utf8) {
    out += textio::cp437_utf8(code);
  } else if (byte == textio::kLineFeed) {
    out += textio::kLineEnd;  // a line end of a notice written with LF alone
  } else {
    out += byte;
  }
}

// The door's own text and the sysop's: every @-code acts.
void render_text(std::string_view text, std::string_view user_name, bool utf8,
                 std::vector<std::string>& parts) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::string_view rest = text.substr(at);
    // Taken anew for each step: emplace_back below may move the strings and leave an older
    // reference dangling.
    std::string& out = parts.back();
    if (rest[0] != kMacroMark) {
      append_byte(out, rest[0], utf8);
      ++at;
    } else if (rest.starts_with(door::kNoticeClearScreenMacro)) {
      out += kClearScreen;
      at += door::kNoticeClearScreenMacro.size();
    } else if (rest.starts_with(door::kNoticeUserMacro)) {
      // The scan resumes after the macro, not in the name, so an "@" in the name starts no code.
      out += caller_text(user_name, utf8);
      at += door::kNoticeUserMacro.size();
    } else if (rest.starts_with(door::kNoticePauseMacro)) {
      parts.emplace_back();
      at += door::kNoticePauseMacro.size();
    } else if (rest.starts_with(kColourMacro) && rest.size() >= kColourMacro.size() + 2 &&
               hex_digit(rest[2]) && hex_digit(rest[3])) {
      // "@X1F" gives 1 * 16 + 15 = 31, or 0x1F.
      out += textio::sgr_for(
          static_cast<std::uint8_t>(*hex_digit(rest[2]) * 16 + *hex_digit(rest[3])));
      at += kColourMacro.size() + 2;
    } else {
      // Only the mark is used up, so "@@CLS@" shows one "@" and then clears the screen.
      out += kMacroMark;
      ++at;
    }
  }
}

}  // namespace

std::string caller_text(std::string_view text, bool utf8) {
  std::string shown;
  for (const char byte : text) {
    const auto code = static_cast<std::uint8_t>(byte);
    // Line feed is caught here too, so caller text cannot reach append_byte's line end.
    if (code < 32 || code == 127) {
      if (utf8) {
        shown += textio::cp437_utf8(code);
      } else {
        shown += textio::cp437_byte(code);
      }
    } else {
      append_byte(shown, byte, utf8);
    }
  }
  return shown;
}

std::vector<std::string> render_notice(const std::vector<std::string>& lines,
                                       std::string_view user_name, bool utf8) {
  // One part from the start keeps back() valid, even for a notice without lines.
  std::vector<std::string> parts(1);
  for (const std::string& line : lines) {
    const std::string_view caller = caller_text_after(line);
    render_text(std::string_view(line).substr(0, line.size() - caller.size()), user_name, utf8,
                parts);
    parts.back() += caller_text(caller, utf8);
    parts.back() += textio::kLineEnd;
  }
  parts.back() += kResetAttributes;
  return parts;
}

}  // namespace notice
