// Reading lines and fields from bytes fed from memory, block by block.

#include "textio/reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "textio/failure.h"
#include "textio/memory_source.h"

namespace textio {
namespace {

// "a SP CR LF" -> the bytes; CR LF TAB NUL SP Q Z name single bytes, other tokens stand for
// themselves.
std::string bytes_of(const std::string& tokens) {
  // Whitespace only separates tokens here, so a space in the data has to be written SP: "a SP CR
  // LF" gives four bytes, a, space, CR and LF.
  std::istringstream in(tokens);
  std::string result, token;
  while (in >> token) {
    if (token == "CR")
      result += '\r';
    else if (token == "LF")
      result += '\n';
    else if (token == "TAB")
      result += '\t';
    else if (token == "NUL")
      result += '\0';
    else if (token == "SP")
      result += ' ';
    else if (token == "Q")
      result += '"';
    else if (token == "Z")
      result += '\x1a';
    else if (token == "(empty)") {
    } else
      result += token;
  }
  return result;
}

// Used on both sides of the comparison: read_all pushes it after a failure and expected_results
// pushes it for a table entry, so results and failures sit in one list of strings.
constexpr const char* kError62 = "error 62";

// What a sequence of reads gives: each result's bytes, or "error 62" (after which nothing more
// is read, since a failure ends the run).
std::vector<std::string> read_all(const std::string& bytes, bool fields, int reads,
                                  std::size_t block) {
  MemorySource source(bytes, block);
  // At least one byte, so that data() points at real storage even for a block size of 0.
  std::vector<char> buffer(std::max<std::size_t>(block, 1));
  // With true as the last argument byte 26 ends the data, which the rows with Z rely on;
  // ByteTwentySixIsDataOnDevices passes false.
  Reader reader(source, buffer.data(), buffer.size(), true);
  std::vector<std::string> results;
  for (int i = 0; i < reads; ++i) {
    // Text put in before each read, so a read that appended to its argument, or left it alone,
    // would show up in the results.
    std::string value = "left over";
    try {
      fields ? reader.read_field(value) : reader.read_line(value);
    } catch (const Failure& failure) {
      // No row expects "other failure", so a failure with a different number makes the comparison
      // fail instead of ending the test with an exception.
      results.push_back(failure.number == kInputPastEndOfFile ? kError62 : "other failure");
      break;
    }
    results.push_back(value);
  }
  return results;
}

struct Case {
  const char* file;
  // The first word is the number of reads, and "field" anywhere in the text selects read_field
  // over read_line.
  const char* reads;  // "two fields", "three lines"
  // Same notation as the file, with '|' between results. "error 62" can only come last, because
  // read_all stops at the first failure.
  const char* results;
};

// The reading rules, case by case.
const Case kCases[] = {
    {"C:\\BBS\\DOOR.SYS CR LF x CR LF", "two fields", "C:\\BBS\\DOOR.SYS | x"},
    {"SP SP Y SP SP CR LF", "one field", "Y"},
    {"a , b CR LF c CR LF", "three fields", "a | b | c"},
    {"a , CR LF b CR LF", "three fields", "a | (empty) | b"},
    {"CR LF b CR LF", "two fields", "(empty) | b"},
    {", b", "two fields", "(empty) | b"},
    {"Q x , SP y Q CR LF z", "two fields", "x , SP y | z"},
    {"Q SP SP x SP SP Q CR LF", "one field", "SP SP x SP SP"},
    {"Q ab Q cd , e CR LF", "three fields", "ab | cd | e"},
    {"Q ab Q SP SP , c CR LF", "two fields", "ab | c"},
    {"Q ab Q SP x", "two fields", "ab | x"},
    {"Q abc CR LF def", "two fields", "abc CR LF def | error 62"},
    {"Q", "two fields", "(empty) | error 62"},
    {"a TAB , b", "two fields", "a TAB | b"},
    {"TAB a , b", "two fields", "a | b"},
    {"x Q y Q", "one field", "x Q y Q"},
    {"TAB Q ab Q cd , e", "two fields", "ab | e"},
    {"TAB", "two fields", "(empty) | error 62"},
    {"Q ab Q TAB , c", "three fields", "ab | (empty) | c"},
    {"a LF b CR LF c", "two fields", "ab | c"},
    {"a LF CR b CR LF c", "two fields", "ab | c"},
    {"a NUL b CR LF", "one field", "ab"},
    {"a CR LF b", "three fields", "a | b | error 62"},
    {"a CR LF SP SP SP", "two fields", "a | error 62"},
    {"a CR LF SP SP SP CR LF", "two fields", "a | (empty)"},
    {"a Z b CR LF", "two fields", "a | error 62"},
    {"a CR b CR", "three fields", "a | b | error 62"},
    {"a CR LF b CR LF", "three lines", "a | b | error 62"},
    {"a CR b CR", "two lines", "a | b"},
    {"a LF b CR LF", "two lines", "a LF b | error 62"},
    {"a LF b LF c LF", "one line", "a LF b LF c LF"},
    {"a CR LF LF b CR LF", "two lines", "a | LF b"},
    {"a CR CR LF b", "three lines", "a | (empty) | b"},
    {"a LF CR b CR LF c", "two lines", "a LF CR b | c"},
    {"SP SP x , SP Q y Q SP SP CR LF", "one line", "SP SP x , SP Q y Q SP SP"},
    {"a NUL b CR LF", "one line", "ab"},
    {"a Z b CR LF", "two lines", "a | error 62"},
    {"a", "two lines", "a | error 62"},
    {"(empty)", "one line", "error 62"},
    // Beyond the rules' own list: what sits between two reads is never lost.
    {"Q ab Q LF c CR LF", "two fields", "ab | c"},  // the LF after the quote starts field two
    {"a LF LF CR b , c", "two fields", "ab | c"},
    {"a LF NUL CR b", "two lines", "a LF | b"},  // a NUL between LF and CR: the CR ends it
    {"a CR NUL LF b", "two lines", "a | LF b"},  // the one byte after CR was the NUL
    {"NUL", "two lines", "(empty) | error 62"},
    {"a SP SP TAB SP , b", "two fields", "a SP SP TAB | b"},  // trailing TAB stays
    {"SP TAB SP Q ab", "one field", "ab"},  // a quote with no close runs to the end
    {"Q a NUL b Q", "one field", "ab"},
};

// Splits a results text at each '|': "a | (empty) | b" becomes the strings "a", "" and "b". A '|'
// can therefore not be part of the data in a row.
std::vector<std::string> expected_results(const std::string& results) {
  std::vector<std::string> expected;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = results.find('|', start);
    const std::string item = results.substr(start, bar == std::string::npos ? bar : bar - start);
    // The item still has the blanks that surround the bars, so the error is searched for, not
    // compared; for other items bytes_of drops those blanks.
    expected.push_back(item.find(kError62) != std::string::npos ? kError62 : bytes_of(item));
    // Checked after the push, so the last item is kept and the list has at least one entry.
    if (bar == std::string::npos) return expected;
    start = bar + 1;
  }
}

// An unknown word gives -1, for which read_all reads nothing and returns an empty list. An
// expected list is never empty, so a mistyped row fails instead of passing unnoticed.
int count_of(const std::string& reads) {
  const std::string word = reads.substr(0, reads.find(' '));
  return word == "one" ? 1 : word == "two" ? 2 : word == "three" ? 3 : -1;
}

TEST(ReaderTest, ReadsLinesAndFieldsByTheRules) {
  for (const Case& c : kCases) {
    const std::string reads = c.reads;
    const bool fields = reads.find("field") != std::string::npos;
    const std::vector<std::string> expected = expected_results(c.results);
    // Blocks of 1 put a boundary between every two bytes, so CR and LF, or a quotation mark and
    // what follows it, arrive separately; 4096 holds each file whole. The results must be the same
    // for every size.
    for (std::size_t block : {1, 2, 3, 7, 4096}) {
      EXPECT_EQ(read_all(bytes_of(c.file), fields, count_of(reads), block), expected)
          << "file: " << c.file << "; " << reads << "; blocks of " << block;
    }
  }
}

TEST(ReaderTest, EndOfFileTestSharesPositionAndConsumesNothing) {
  struct EofCase {
    const char* file;
    int lines_before;
    bool at_end;
  };
  // Byte 26 counts as the end even with data after it, while a NUL does not, although a read would
  // drop it.
  const EofCase cases[] = {
      {"(empty)", 0, true},      {"Z a CR LF", 0, true},     {"a CR LF", 1, true},
      {"a CR LF Z", 1, true},    {"a CR LF Z Z b", 1, true}, {"a CR LF b", 1, false},
      {"a CR LF NUL", 1, false}, {"a CR", 1, true},          {"a", 0, false},
  };
  for (const EofCase& c : cases) {
    for (std::size_t block : {1, 2, 4096}) {
      const std::string bytes = bytes_of(c.file);
      MemorySource source(bytes, block);
      std::vector<char> buffer(block);
      Reader reader(source, buffer.data(), buffer.size(), true);
      std::string line;
      // Moves the shared position first. After the line of "a CR LF" the test must say end, so the
      // LF of the pair may not be left behind to look like data.
      for (int i = 0; i < c.lines_before; ++i) reader.read_line(line);
      EXPECT_EQ(reader.at_end(), c.at_end) << c.file << ", blocks of " << block;
      // Asking must not use up a byte: for the file "a" the first answer is false, and if that had
      // consumed the a, the second would be true.
      EXPECT_EQ(reader.at_end(), c.at_end) << c.file << " (asked twice)";
    }
  }
  // The test takes a byte and gives it back: the read that follows starts with it.
  MemorySource source("xy\r\n", 1);
  // With room for one byte, the x that at_end looks at fills the whole buffer, and it must still
  // be there when read_line goes on to fetch the y.
  char buffer[1];
  Reader reader(source, buffer, 1, true);
  ASSERT_FALSE(reader.at_end());
  std::string line;
  reader.read_line(line);
  EXPECT_EQ(line, "xy");
}

TEST(ReaderTest, EndOfDataStaysAndTheSourceIsNotAskedAgain) {
  // Counts the reads it passes on.
  struct CountedSource final : ByteSource {
    // The literal is split after \x1a because a hex escape takes in every hex digit that follows,
    // and b is one.
    MemorySource bytes{
        "a\r\n\x1a"
        "b\r\n"};
    int calls = 0;
    std::size_t read_block(char* buffer, std::size_t capacity) override {
      ++calls;
      return bytes.read_block(buffer, capacity);
    }
  } source;
  char buffer[4096];
  Reader reader(source, buffer, sizeof buffer, true);
  std::string line;
  reader.read_line(line);
  EXPECT_TRUE(reader.at_end());
  EXPECT_TRUE(reader.at_end());
  EXPECT_THROW(reader.read_line(line), Failure);
  // The first call delivers all seven bytes. After byte 26 has been met, neither the two end tests
  // nor the failing read may go back to the source, and the b behind it stays unread.
  EXPECT_EQ(source.calls, 1);
}

TEST(ReaderTest, ByteTwentySixIsDataOnDevices) {
  // The same bytes that end the data in the table's "a Z b CR LF" row; here the line runs on to
  // its CR LF.
  MemorySource source(
      "a\x1a"
      "b\r\n",
      4096);
  char buffer[4096];
  Reader reader(source, buffer, sizeof buffer, false);
  std::string line;
  reader.read_line(line);
  EXPECT_EQ(line,
            "a\x1a"
            "b");
  EXPECT_TRUE(reader.at_end());
}

TEST(ReaderTest, LongLinesAndFieldsAreReadWholeAcrossBlocks) {
  // Longer than the blocks of 1 and 64, so one value has to be put together from many blocks,
  // while 4096 holds both texts at once.
  const std::string long_text(300, 'x');
  for (std::size_t block : {1, 64, 4096}) {
    const std::string bytes = long_text + "\r\n" + long_text + ",\r\n";
    MemorySource source(bytes, block);
    std::vector<char> buffer(block);
    Reader reader(source, buffer.data(), buffer.size(), true);
    std::string value;
    reader.read_line(value);
    EXPECT_EQ(value, long_text);
    // Goes on where read_line stopped: line and field reads share one position in the file.
    reader.read_field(value);
    EXPECT_EQ(value, long_text);
  }
}

// One read may collect up to 32,766 characters; the 32,767th is error 5.
TEST(ReaderTest, CollectingTheLimitIsError5) {
  struct LimitCase {
    std::string file;
    bool fields;
    bool fails;
  };
  // The longest text a read accepts, one character short of kMaxCollected.
  const std::string most(kMaxCollected - 1, 'x');
  // These are raw bytes, not the token notation. For quoted fields the opening mark takes one
  // place: 1 + 32,765 characters is 32,766 and passes, 1 + 32,766 reaches the limit and fails.
  const LimitCase cases[] = {
      {most + "\r\n", false, false},
      {most + "x\r\n", false, true},
      {most + std::string(1000, '\0') + "\r\n", false, false},  // dropped bytes do not count
      {most + "\n\r", false, true},                             // LF and CR after it are kept
      {most + ",", true, false},
      {most + "x,", true, true},
      {std::string(kMaxCollected - 2, 'x') + "  ,", true, true},  // trailing blanks count
      {"   " + most + ",", true, false},                          // skipped blanks do not
      {"\"" + std::string(kMaxCollected - 2, 'x') + "\"", true, false},
      {"\"" + most + "\"", true, true},  // the opening quotation mark counts
  };
  for (const LimitCase& c : cases) {
    // The longest file has 33,768 bytes, so 65536 takes each one in a single block, while 100
    // makes the count run on across hundreds of blocks.
    for (std::size_t block : {100, 65536}) {
      MemorySource source(c.file, block);
      std::vector<char> buffer(block);
      Reader reader(source, buffer.data(), buffer.size(), true);
      std::string value;
      // Stays 0 when the read returns normally, so one comparison covers both outcomes.
      int failure = 0;
      try {
        c.fields ? reader.read_field(value) : reader.read_line(value);
      } catch (const Failure& f) {
        failure = f.number;
      }
      EXPECT_EQ(failure, c.fails ? kIllegalFunctionCall : 0)
          << (c.fields ? "field" : "line") << " of " << c.file.size() << " bytes, blocks of "
          << block;
    }
  }
}

TEST(ReaderTest, ReadLineReplacesTheTextItIsGiven) {
  MemorySource source("one\r\n\r\n", 4096);
  char buffer[4096];
  Reader reader(source, buffer, sizeof buffer, true);
  std::string line = "something long enough to sit on the heap, left over";
  reader.read_line(line);
  EXPECT_EQ(line, "one");
  // An empty line must still clear the string, or "one" from the read before would remain.
  reader.read_line(line);
  EXPECT_EQ(line, "");
}

}  // namespace
}  // namespace textio
