#include "textio/text_ops.h"

#include <gtest/gtest.h>

#include "textio/failure.h"
#include "textio/host/host.h"

namespace textio {
namespace {

TEST(FirstChars, PrefixOrWholeText) {
  struct Case {
    std::string text;
    long count;
    std::string result;
  } cases[] = {
      {"214-555-0134 JANE ROE", 12, "214-555-0134"},
      {"555-0134", 12, "555-0134"},
      {"14:05:00", 5, "14:05"},
      {"abc", 0, ""},
      {"", 12, ""},
      {std::string("a\0b", 3), 2, std::string("a\0", 2)},
  };
  for (const Case& c : cases) EXPECT_EQ(first_chars(c.text, c.count), c.result);
}

TEST(TextEqual, SameLengthAndSameBytes) {
  EXPECT_TRUE(text_equal("Y", "Y"));
  EXPECT_TRUE(text_equal("", ""));
  EXPECT_FALSE(text_equal("Y", "y"));
  EXPECT_FALSE(text_equal("Y", "Y "));
  EXPECT_FALSE(text_equal("", " "));
  // Twelve characters of this text are "555-0134 JAN", so a short number followed by a name
  // doesn't match the number alone.
  EXPECT_FALSE(text_equal("555-0134", first_chars("555-0134 JANE ROE of X", 12)));
  EXPECT_FALSE(text_equal("214-555-0134", "(214)555-0134"));
}

TEST(CharOfCode, OneByteOfThatValue) {
  EXPECT_EQ(char_of_code(7), "\x07");
  EXPECT_EQ(char_of_code(30), "\x1e");
  // Built by count because the literal "\0" would convert to an empty string.
  EXPECT_EQ(char_of_code(0), std::string(1, '\0'));
  EXPECT_EQ(char_of_code(255), "\xff");
}

TEST(RepeatedChar, CopiesOfTheFirstByte) {
  EXPECT_EQ(repeated_char(5, char_of_code(7)), "\x07\x07\x07\x07\x07");
  EXPECT_EQ(repeated_char(3, "ab"), "aaa");
  EXPECT_EQ(repeated_char(0, "x"), "");
}

TEST(TextOps, ArgumentsTheDoorNeverPassesAreIllegalFunctionCalls) {
  // Returns 0 when nothing is thrown, so an operation that wrongly succeeds fails the comparison
  // below.
  auto failure_number = [](auto operation) {
    try {
      operation();
    } catch (const Failure& f) {
      return f.number;
    }
    return 0;
  };
  EXPECT_EQ(failure_number([] { first_chars("abc", -1); }), kIllegalFunctionCall);
  EXPECT_EQ(failure_number([] { char_of_code(-1); }), kIllegalFunctionCall);
  EXPECT_EQ(failure_number([] { char_of_code(256); }), kIllegalFunctionCall);
  EXPECT_EQ(failure_number([] { repeated_char(-1, "x"); }), kIllegalFunctionCall);
  // An empty text has no first byte to copy. A count of 0 with a real byte is valid and gives "".
  EXPECT_EQ(failure_number([] { repeated_char(2, ""); }), kIllegalFunctionCall);
}

// Each failing call reports where the door called, not where the operation gave up inside.
template <typename Operation>
std::uint32_t location_of(Operation operation) {
  try {
    operation();
  } catch (const Failure& f) {
    return textio::host::code_offset(f.call_site);
  }
  return 0;
}

// Kept out of line, like its siblings below, so that each helper remains a calling site of its own
// and isn't merged into the test.
[[gnu::noinline]] std::uint32_t first_chars_here() {
  return location_of([] { first_chars("abc", -1); });
}
[[gnu::noinline]] std::uint32_t first_chars_there() {
  return location_of([] { first_chars("abc", -2); });
}
[[gnu::noinline]] std::uint32_t char_of_code_here() {
  return location_of([] { char_of_code(256); });
}
[[gnu::noinline]] std::uint32_t char_of_code_there() {
  return location_of([] { char_of_code(-1); });
}
[[gnu::noinline]] std::uint32_t repeated_char_here() {
  return location_of([] { repeated_char(1, ""); });
}
[[gnu::noinline]] std::uint32_t repeated_char_there() {
  return location_of([] { repeated_char(-1, "x"); });
}

TEST(TextOps, FailuresLocateTheCallingSite) {
  struct Case {
    const char* operation;
    std::uint32_t (*here)();
    std::uint32_t (*there)();
  } cases[] = {
      {"first_chars", first_chars_here, first_chars_there},
      {"char_of_code", char_of_code_here, char_of_code_there},
      {"repeated_char", repeated_char_here, repeated_char_there},
  };
  for (const Case& c : cases) {
    const std::uint32_t here = c.here();
    // Zero is what location_of gives when nothing was thrown, so this also proves that the call
    // failed.
    EXPECT_NE(here, 0u) << c.operation;
    // The same site must give the same location again, while a second site for the same operation
    // must give another. Together they rule out a location that varies by run or lies inside the
    // shared operation.
    EXPECT_EQ(here, c.here()) << c.operation;
    EXPECT_NE(here, c.there()) << c.operation;
  }
}

}  // namespace
}  // namespace textio
