#pragma once
// The door's notice as a caller's terminal shows it: its @-codes as ECMA-48 sequences and the
// caller's name put in, with no caller text ever read as a code. Pure.

#include <string>
#include <string_view>
#include <vector>

namespace notice {

// "@CLS@" clears the screen; "@X" and two hexadecimal digits (background, then foreground; a
// background of 8 or more blinks) set the colour.
inline constexpr std::string_view kClearScreen = "\x1b[2J\x1b[H";
// After the last line, so the host's next text is not in the notice's colour.
inline constexpr std::string_view kResetAttributes = "\x1b[0m";

// `lines` as the door's reader gives them (no line ends), each shown with CR LF after it;
// `user_name` for "@USER@". The result is split at each "@PAUSE@": between two parts the
// caller is to press a key. With `utf8`, bytes 128 to 255 go out as the UTF-8 of their code
// page 437 glyph; otherwise as they are.
std::vector<std::string> render_notice(const std::vector<std::string>& lines,
                                       std::string_view user_name, bool utf8);

// Caller text as it is shown: bytes 0 to 31 and 127, which a terminal would act on, as visible
// look-alikes (their code page 437 glyphs with `utf8`); the rest as render_notice says.
std::string caller_text(std::string_view text, bool utf8);

}  // namespace notice
