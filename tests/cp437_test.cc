/*
 * Checks both ways a code page 437 byte leaves the program: as a UTF-8 glyph from cp437_utf8 and
 * as a single byte from cp437_byte. Each of the 256 codes is run through both, because a control
 * character slipping through would act on the terminal instead of being shown. The glyphs are then
 * compared with hand-picked samples and with the system's own codec.
 */
#include "textio/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace textio {
namespace {

// Code points of a UTF-8 string (the table holds nothing longer than three bytes).
std::u32string code_points(std::string_view utf8) {
  std::u32string points;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    // The lead byte gives its low bits and each following byte six more. For code 176 the bytes E2
    // 96 91 give 0x2, then 0x96, then 0x2591.
    char32_t point = length == 1 ? lead : length == 2 ? (lead & 0x1F) : (lead & 0x0F);
    for (std::size_t k = 1; k < length; ++k) {
      point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    points += point;
    i += length;
  }
  return points;
}

bool is_control(char32_t point) { return point < 0x20 || (point >= 0x7F && point < 0xA0); }

TEST(Cp437, Utf8GlyphsAreOneCharacterAndNeverAControl) {
  for (int code = 0; code < 256; ++code) {
    const std::u32string points = code_points(cp437_utf8(static_cast<std::uint8_t>(code)));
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

TEST(Cp437, UpperHalfAgreesWithTheSystemCodec) {
  iconv_t codec = iconv_open("UTF-8", "IBM437");
  if (codec == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437 codec on this system";
  // Codes below 32 are left out because the codec turns them into control characters, where the
  // table has glyphs.
  for (int code = 32; code < 256; ++code) {
    if (code == 127) continue;  // DEL to the codec, the house glyph on the PC screen
    char in = static_cast<char>(code);
    char out[8] = {};
    char* in_at = &in;
    char* out_at = out;
    std::size_t in_left = 1;
    std::size_t out_left = sizeof out;
    ASSERT_NE(iconv(codec, &in_at, &in_left, &out_at, &out_left), static_cast<std::size_t>(-1))
        << code;
    // iconv has lowered out_left by the bytes it wrote, so the difference is the glyph's length.
    EXPECT_EQ(cp437_utf8(static_cast<std::uint8_t>(code)),
              std::string_view(out, sizeof out - out_left))
        << code;
  }
  iconv_close(codec);
}

TEST(Cp437, BytesForOtherTerminals) {
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<unsigned char>(cp437_byte(static_cast<std::uint8_t>(code)));
    EXPECT_FALSE(is_control(byte)) << code;
    // Codes 128 to 159 are not kept, as is_control counts them as controls.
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
