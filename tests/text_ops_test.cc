#include "textio/text_ops.h"

#include <gtest/gtest.h>

#include "textio/failure.h"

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
  EXPECT_FALSE(text_equal("555-0134", first_chars("555-0134 JANE ROE of X", 12)));
  EXPECT_FALSE(text_equal("214-555-0134", "(214)555-0134"));
}

TEST(CharOfCode, OneByteOfThatValue) {
  EXPECT_EQ(char_of_code(7), "\x07");
  EXPECT_EQ(char_of_code(30), "\x1e");
  EXPECT_EQ(char_of_code(0), std::string(1, '\0'));
  EXPECT_EQ(char_of_code(255), "\xff");
}

TEST(RepeatedChar, CopiesOfTheFirstByte) {
  EXPECT_EQ(repeated_char(5, char_of_code(7)), "\x07\x07\x07\x07\x07");
  EXPECT_EQ(repeated_char(3, "ab"), "aaa");
  EXPECT_EQ(repeated_char(0, "x"), "");
}

TEST(TextOps, ArgumentsTheDoorNeverPassesAreIllegalFunctionCalls) {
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
  EXPECT_EQ(failure_number([] { repeated_char(2, ""); }), kIllegalFunctionCall);
}

}  // namespace
}  // namespace textio
