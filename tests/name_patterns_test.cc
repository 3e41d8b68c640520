/*
 * Checks how a lockout entry is sorted into the classes of pattern marks that a host's name filter
 * would act on, and how those classes are put into words. Entries go through name_patterns(),
 * whose result is compared as a bit mask and then passed to describe().
 */
#include "door/name_patterns.h"

#include <gtest/gtest.h>

namespace door {
namespace {

// Enumerator values serve directly as mask bits, so a case can OR several together and compare the
// result with bits().
constexpr unsigned kException = static_cast<unsigned>(NamePattern::exception_mark);
constexpr unsigned kComment = static_cast<unsigned>(NamePattern::comment_mark);
constexpr unsigned kTrailing = static_cast<unsigned>(NamePattern::trailing_mark);
constexpr unsigned kWildcard = static_cast<unsigned>(NamePattern::wildcard);

// The NUL entry is built with an explicit length of 2; from the bare literal it would end at the
// NUL and be empty, giving 0 instead of kTrailing.
TEST(NamePatterns, ClassesAnEntryHolds) {
  struct Case {
    std::string entry;
    unsigned classes;
  } cases[] = {
      {"JANE ROE", 0},
      {"", 0},
      {"   ", 0},
      {"O'BRIEN-SMITH JR.", 0},
      {"A!B;C", 0},  // marks inside a name are not at its start
      {"A~B^C", 0},  // nor at its end
      {"!JANE", kException},
      {";JANE", kComment},
      {"  !JANE", kException},  // host filters trim their lines
      {"E~", kTrailing},
      {"JANE^", kTrailing},
      {"JANE~  ", kTrailing},
      {"~", kTrailing},
      {"JA*NE", kWildcard},
      {"*", kWildcard},
      {"J?NE", kWildcard},
      {"!", kException},
      {"!E~", kException | kTrailing},
      {";*^", kComment | kTrailing | kWildcard},
      {std::string("\0~", 2), kTrailing},
  };
  for (const Case& c : cases) {
    // Equality on the whole mask also fails on a class too many: "!E~" must give exception and
    // trailing, without wildcard.
    EXPECT_EQ(name_patterns(c.entry).bits(), c.classes) << '"' << c.entry << '"';
    EXPECT_EQ(name_patterns(c.entry).any(), c.classes != 0) << '"' << c.entry << '"';
  }
}

TEST(NamePatterns, DescriptionNamesEachClassHeld) {
  EXPECT_EQ(describe(name_patterns("JANE ROE")), "");
  EXPECT_EQ(describe(name_patterns("E~")), describe(NamePattern::trailing_mark));
  // In this entry '*' stands before '~', yet the trailing text is expected before the wildcard
  // text: the order does not follow the marks' positions.
  const std::string all = describe(name_patterns("!A*~"));
  EXPECT_EQ(all, std::string(describe(NamePattern::exception_mark)) + "; " +
                     std::string(describe(NamePattern::trailing_mark)) + "; " +
                     std::string(describe(NamePattern::wildcard)));
  // The comparison above takes both sides from describe(), so it would still hold if the single
  // descriptions were empty.
  for (NamePattern pattern : kNamePatterns) EXPECT_FALSE(describe(pattern).empty());
  EXPECT_NE(describe(NamePattern::trailing_mark).find("'~'"), std::string_view::npos);
  // What Synchronet's name.can does with a '!' line: the name gets through, it is not refused.
  EXPECT_EQ(describe(NamePattern::exception_mark),
            "begins with '!' (read by Synchronet as an exception that lets every name matching "
            "the rest through)");
}

}  // namespace
}  // namespace door
