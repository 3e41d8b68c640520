// Where appending starts, and when the new data needs a line end before it.

#include "textio/append_point.h"

#include <gtest/gtest.h>

#include <string>

namespace textio {
namespace {

AppendPlan plan_for(const std::string& file) {
  const std::size_t tail = std::min<std::size_t>(file.size(), kAppendTailLength);
  return plan_append(file.size(), std::string_view(file).substr(file.size() - tail));
}

TEST(AppendPointTest, Samples) {
  const std::string z(1, '\x1a');
  const std::string line = "555-555-1234 12:00 01-01\r\n";
  const struct {
    std::string name;
    std::string file;
    AppendPlan plan;
  } cases[] = {
      {"empty file", "", {0, ""}},
      {"ends with a line end", line, {line.size(), ""}},
      {"ends with a bare CR", "ab\r", {3, ""}},
      {"no final line end", "ab", {2, "\r\n"}},
      // A CR right after an LF does not end a line: the line end needs a second CR.
      {"ends with a bare LF", "ab\n", {3, "\r\r\n"}},
      {"ends with LF CR LF", "ab\n\r\n", {5, "\r\r\n"}},
      {"ends with LF CR", "ab\n\r", {4, "\r\n"}},
      {"ends with an empty line after its line end", "ab\r\n\r", {5, ""}},
      {"ends with a line end and an LF", "ab\r\n\n", {5, "\r\r\n"}},
      {"a 26 at the end", line + z, {line.size(), ""}},
      {"a 26 only", z, {0, ""}},
      {"a 26 after a line without its end", "ab" + z, {2, "\r\n"}},
      {"a run of 26s shorter than 128", line + std::string(50, '\x1a'), {line.size(), ""}},
      {"a run of exactly 128", line + std::string(128, '\x1a'), {line.size(), ""}},
      // Longer than 128: the point falls inside the run, after a 26: a line end goes first.
      {"a run of 129", line + std::string(129, '\x1a'), {line.size() + 1, "\r\n"}},
      {"a 26 more than 128 bytes before the end",
       line + z + std::string(200, 'x') + "\r\n",
       {line.size() + 1 + 202, ""}},
      {"a 26 in the file's first bytes of a short file", "a\r\n" + z + "bc", {3, ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plan_for(c.file), c.plan) << c.name;
  }
}

TEST(AppendPointTest, OnlyTheLast128BytesAreSearched) {
  std::string file = std::string(128, 'x');
  file.insert(0, 1, '\x1a');  // 129 bytes from the end
  EXPECT_EQ(plan_for(file).offset, file.size());
  file.erase(0, 1);
  file.insert(1, 1, '\x1a');  // 127 bytes from the end
  EXPECT_EQ(plan_for(file).offset, 1u);
}

TEST(AppendPointTest, TheLineEndBeforeTheSearchedBytesIsSeen) {
  // The point is the first of the last 128 bytes; the CR LF before it lies outside them.
  const std::string file = std::string(100, 'x') + "\r\n" + std::string(128, '\x1a');
  EXPECT_EQ(plan_for(file), (AppendPlan{102, ""}));
}

}  // namespace
}  // namespace textio
