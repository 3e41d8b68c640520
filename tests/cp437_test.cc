/*
 * Checks the two translations of the 256 codes of code page 437: cp437_utf8 into UTF-8 glyphs and
 * cp437_byte into single bytes for other terminals. Neither may give a control character, which a
 * terminal could obey instead of showing. The glyphs are compared with a few samples and, from 32
 * up except 127, with the system's own codec through system_utf8, whose two platform bodies both
 * give the UTF-8 text or nothing.
 */
#include "textio/cp437.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <optional>
#include <string>

namespace textio {
namespace {

// Code points of a UTF-8 string (the table holds nothing longer than three bytes).
std::u32string code_points(std::string_view utf8) {
  // Needs well-formed UTF-8: the lead byte alone decides the length, and neither the continuation
  // bytes nor the end of the string is checked.
  std::u32string points;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    char32_t point = length == 1 ? lead : length == 2 ? (lead & 0x1F) : (lead & 0x0F);
    for (std::size_t k = 1; k < length; ++k) {
      // Each continuation byte adds six bits. The full block is E2 96 88: the lead leaves 2, the
      // next byte makes 0x96, and the last makes 0x2588.
      point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    points += point;
    i += length;
  }
  return points;
}

// Covers the codes below 0x20, DEL, and the second control range 0x80 to 0x9F. The no-break space
// 0xA0 lies just outside, so the glyph of code 255 passes.
bool is_control(char32_t point) { return point < 0x20 || (point >= 0x7F && point < 0xA0); }

TEST(Cp437, Utf8GlyphsAreOneCharacterAndNeverAControl) {
  for (int code = 0; code < 256; ++code) {
    const std::u32string points = code_points(cp437_utf8(static_cast<std::uint8_t>(code)));
    // ASSERT rather than EXPECT, because points[0] is read next and must exist.
    ASSERT_EQ(points.size(), 1u) << code;
    EXPECT_FALSE(is_control(points[0])) << code;
  }
}

TEST(Cp437, Utf8Samples) {
  struct Case {
    int code;
    const char* glyph;
  } cases[] = {
      {0, " "},   {1, "☺"},   {7, "•"},   {13, "♪"},  {27, "←"},       {30, "▲"},  {31, "▼"},
      {32, " "},  {65, "A"},  {126, "~"}, {127, "⌂"}, {128, "Ç"},      {155, "¢"}, {176, "░"},
      {205, "═"}, {219, "█"}, {224, "α"}, {254, "■"}, {255, "\u00A0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437_utf8(static_cast<std::uint8_t>(c.code)), c.glyph) << c.code;
  }
}

// The system's own reading of code page 437, as UTF-8: glibc's iconv on POSIX, the code page
// itself on Windows. Nothing when the system has no such codec.
#ifdef _WIN32
std::optional<std::string> system_utf8(std::uint8_t code) {
  const char in = static_cast<char>(code);
  wchar_t wide[4];
  // With an explicit length of 1 the result has no closing NUL, so the count returned is handed on
  // as the length for the second conversion.
  const int points = ::MultiByteToWideChar(437, MB_ERR_INVALID_CHARS, &in, 1, wide, 4);
  if (points <= 0) return std::nullopt;
  char out[8];
  const int bytes =
      ::WideCharToMultiByte(CP_UTF8, 0, wide, points, out, sizeof out, nullptr, nullptr);
  if (bytes <= 0) return std::nullopt;
  return std::string(out, static_cast<std::size_t>(bytes));
}
#else
std::optional<std::string> system_utf8(std::uint8_t code) {
  const iconv_t codec = iconv_open("UTF-8", "IBM437");
  if (codec == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  char in = static_cast<char>(code);
  char out[8] = {};
  char* in_at = &in;
  char* out_at = out;
  std::size_t in_left = 1;
  std::size_t out_left = sizeof out;
  const bool converted =
      iconv(codec, &in_at, &in_left, &out_at, &out_left) != static_cast<std::size_t>(-1);
  iconv_close(codec);
  if (!converted) return std::nullopt;
  // iconv lowers out_left by what it writes, so a three-byte glyph leaves 5 of 8 and the
  // difference is the text's length.
  return std::string(out, sizeof out - out_left);
}
#endif

TEST(Cp437, UpperHalfAgreesWithTheSystemCodec) {
  // The letter A probes for the codec. If it is there, a later code that does not convert fails
  // the test instead of skipping it.
  if (!system_utf8('A')) GTEST_SKIP() << "no code page 437 codec on this system";
  // Starts at 32 because the codec reads lower codes as controls, while the table gives them
  // glyphs.
  for (int code = 32; code < 256; ++code) {
    if (code == 127) continue;  // DEL to the codec, the house glyph on the PC screen
    const std::optional<std::string> system = system_utf8(static_cast<std::uint8_t>(code));
    ASSERT_TRUE(system.has_value()) << code;
    EXPECT_EQ(cp437_utf8(static_cast<std::uint8_t>(code)), *system) << code;
  }
}

TEST(Cp437, BytesForOtherTerminals) {
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<unsigned char>(cp437_byte(static_cast<std::uint8_t>(code)));
    EXPECT_FALSE(is_control(byte)) << code;
    // These codes are no controls as single bytes and must pass unchanged. The others, 0 to 31 and
    // 127 to 159, need a substitute that is no control either.
    const bool kept = (code >= 32 && code < 127) || code >= 160;
    if (kept) {
      EXPECT_EQ(byte, code);
    }
  }
  EXPECT_EQ(cp437_byte(0x1B), '<');  // the left arrow
  EXPECT_EQ(cp437_byte(0x81), 'u');  // u with diaeresis
  EXPECT_EQ(cp437_byte(0x9B), 'c');  // the cent sign, CSI on a Latin-1 terminal
  EXPECT_EQ(cp437_byte(0x7F), '^');
}

}  // namespace
}  // namespace textio
