/*
 * Checks the bytes that console calls produce when output is redirected, where no screen exists
 * and only a column counter decides on line breaks. Items and line ends go into one
 * RedirectedText, which collects bytes until take_bytes hands them over and empties the buffer.
 * The column lives on between calls, so the result of an item depends on what was written before
 * it.
 */
#include <gtest/gtest.h>

#include <string>

#include "textio/screen.h"

namespace textio {
namespace {

// One step of the door's console calls on the redirected route.
struct Step {
  // For line_end the text is ignored.
  enum Kind { item, line_end } kind;
  std::string text;
};

// Plays all steps on one fresh route and takes the bytes once, at the end.
std::string bytes_of(const std::vector<Step>& steps) {
  RedirectedText route;
  for (const Step& step : steps) {
    if (step.kind == Step::item) {
      route.write_item(step.text);
    } else {
      route.end_line();
    }
  }
  return route.take_bytes();
}

TEST(RedirectedText, BytesOfCallSequences) {
  const Step end{Step::line_end, ""};
  auto item = [](std::string text) { return Step{Step::item, std::move(text)}; };
  // The fit rule in numbers: after 60 characters the column is 61, so 20 more end exactly at 80
  // and stay, while 21 would end at 81 and get a CR LF first. An item starting in column 1 is
  // never broken, however long.
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string bytes;
  } cases[] = {
      {"banner", {item(""), end}, "\r\n"},
      {"item and line end", {item("JOHN"), item(" is here."), end}, "JOHN is here.\r\n"},
      {"line feed and carriage return each become CR LF",
       {item("A\nB\rC"), end},
       "A\r\nB\r\nC\r\n"},
      {"lockout sequence", {item("\a\a\a\a\a"), end, item("\x1e"), end}, "\a\a\a\a\a\r\n\x1e\r\n"},
      {"other codes unchanged",
       {item(std::string("\0\x1b[2J\x7f\x9b\xff", 7))},
       std::string("\0\x1b[2J\x7f\x9b\xff", 7)},
      {"item that does not fit starts a line",
       {item(std::string(60, 'a')), item(std::string(21, 'b'))},
       std::string(60, 'a') + "\r\n" + std::string(21, 'b')},
      {"item that fits exactly",
       {item(std::string(60, 'a')), item(std::string(20, 'b'))},
       std::string(60, 'a') + std::string(20, 'b')},
      {"no wrapping of long items",
       {item(std::string(200, 'a')), end},
       std::string(200, 'a') + "\r\n"},
      {"past the width even an empty item starts a line",
       {item(std::string(81, 'a')), item("")},
       std::string(81, 'a') + "\r\n"},
      {"form feed and home reset the column",
       {item(std::string(70, 'a') + "\f"), item(std::string(80, 'b')), item("\v")},
       std::string(70, 'a') + "\f" + std::string(80, 'b') + "\r\n\v"},
      {"tab moves the column to the next 8k+1",
       {item(std::string(70, 'a') + "\t"), item(std::string(8, 'b'))},
       std::string(70, 'a') + "\t" + std::string(8, 'b')},
      {"tab past the stop",
       {item(std::string(70, 'a') + "\t"), item(std::string(9, 'b'))},
       std::string(70, 'a') + "\t\r\n" + std::string(9, 'b')},
  };
  for (const Case& c : cases) EXPECT_EQ(bytes_of(c.steps), c.bytes) << c.name;
}

TEST(RedirectedText, Column) {
  RedirectedText route;
  EXPECT_EQ(route.column(), 1);
  route.write_item("abc\t");
  // From column 4 the tab goes to 9, the next 8k+1; from 9 it goes on to 17.
  EXPECT_EQ(route.column(), 9);
  route.write_item("\t");
  EXPECT_EQ(route.column(), 17);
  route.write_item("x\n");
  EXPECT_EQ(route.column(), 1);
  // The counter is 8 bits wide: after 255 characters it wraps, and the fit rule reads the
  // wrapped value.
  route.write_item(std::string(255, 'a'));
  // 1 + 255 is 256, which is 0 in 8 bits.
  EXPECT_EQ(route.column(), 0);
  // Measured from column 0 these 58 characters fit, so no CR LF comes before them.
  route.write_item(std::string(58, 'b'));
  EXPECT_EQ(route.take_bytes(), "abc\t\tx\r\n" + std::string(255, 'a') + std::string(58, 'b'));
}

TEST(RedirectedText, TakeEmptiesTheBuffer) {
  RedirectedText route;
  route.write_item("one");
  EXPECT_EQ(route.take_bytes(), "one");
  EXPECT_EQ(route.take_bytes(), "");
  route.end_line();
  EXPECT_EQ(route.take_bytes(), "\r\n");
}

}  // namespace
}  // namespace textio
