/*
 * Checks the time and date texts, first from given numbers and then from the live clock of a run.
 * The two table tests also cut each text to its first five characters with first_chars, which
 * gives the short stamps such as 09:05 and 07-03. The live test can compare only the shape of the
 * texts, because their values depend on when it runs.
 */
#include "textio/clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "textio/text_ops.h"

namespace textio {
namespace {

// Fifty hundredths or more carry into the seconds, and on into minutes and hours: 10:59:59 with 75
// gives 11:00:00. The hours do not go back to zero, so 23:59:59 with 50 gives 24:00:00. The stamp
// is cut from the rounded text: 10:14:59 is stamped 10:14 with 49 hundredths but 10:15 with 50.
TEST(TimeOfDay, RoundsToTheNearestSecondWithoutWrappingTheHours) {
  struct Case {
    int hours, minutes, seconds, hundredths;
    const char* text;
    const char* stamp;
  } cases[] = {
      {9, 5, 3, 0, "09:05:03", "09:05"},     {10, 14, 59, 49, "10:14:59", "10:14"},
      {10, 14, 59, 50, "10:15:00", "10:15"}, {10, 59, 59, 75, "11:00:00", "11:00"},
      {23, 59, 59, 50, "24:00:00", "24:00"}, {23, 59, 59, 99, "24:00:00", "24:00"},
      {0, 0, 0, 0, "00:00:00", "00:00"},     {0, 0, 0, 49, "00:00:00", "00:00"},
      {14, 5, 0, 0, "14:05:00", "14:05"},    {12, 30, 29, 50, "12:30:30", "12:30"},
  };
  for (const Case& c : cases) {
    const std::string text = format_time_of_day(c.hours, c.minutes, c.seconds, c.hundredths);
    EXPECT_EQ(text, c.text) << c.text;
    EXPECT_EQ(first_chars(text, 5), c.stamp) << c.text;
  }
}

TEST(DateText, MonthDayAndFourDigitYear) {
  struct Case {
    int year, month, day;
    const char* text;
    const char* stamp;
  } cases[] = {
      {2001, 7, 3, "07-03-2001", "07-03"},   {1999, 12, 31, "12-31-1999", "12-31"},
      {2001, 1, 1, "01-01-2001", "01-01"},   {1980, 1, 1, "01-01-1980", "01-01"},
      {2099, 12, 31, "12-31-2099", "12-31"},
  };
  for (const Case& c : cases) {
    const std::string text = format_date(c.year, c.month, c.day);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(first_chars(text, 5), c.stamp);
  }
}

// The live clock gives texts of the fixed forms (the values are checked end to end under a
// fixed clock).
TEST(Clock, LiveTextsHaveTheirForms) {
  // The hour pattern must let 24 through, since a time in the last half second of a day is rounded
  // to 24:00:00.
  textio::Run run(host::system_host());
  // std::regex: GoogleTest's own regular expressions on Windows have no brackets.
  EXPECT_TRUE(std::regex_match(time_of_day(run), std::regex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]")))
      << time_of_day(run);
  EXPECT_TRUE(std::regex_match(date_text(run), std::regex("[01][0-9]-[0-3][0-9]-[0-9]{4}")))
      << date_text(run);
}

}  // namespace
}  // namespace textio
