// The door's two records, written from their items and read back by the one reading that
// twincatch-check uses; the bytes themselves are held to tests/support/door_texts.h.

#include "door/records.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/door_texts.h"

namespace twincatch_test {
namespace {

struct Values {
  std::string name, city, phone, alias, time, date;
};

const Values kValues[] = {
    {"JANE ROE", "DALLAS, TX", "214-555-0134", "JR", "14:05", "03-07"},
    {"", "", "", "", "00:00", "12-31"},                            // empty values
    {"A at B", "X on Y", "555 at 1", "a.k.a.", "23:59", "01-01"},  // the separators' words
    {"NAME a.k.a., OTHER", "CITY", "123 using 456", "AL", "09:30", "02-14"},
};

TEST(Records, ANewUserRecordReadsBackItsStamps) {
  for (const Values& v : kValues) {
    SCOPED_TRACE(v.name);
    const door::RecordItems items =
        door::new_user_record_items(v.phone, v.name, v.city, v.time, v.date);
    const std::string text = door::record_text(items);
    EXPECT_EQ(text + kCrLf, new_user_record({v.name, v.city, v.phone, v.alias}, {v.time, v.date}));
    EXPECT_EQ(door::record_length(items), text.size());
    const std::optional<door::NewUserRecordSeen> seen = door::read_new_user_record(text);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->time, v.time);
    EXPECT_EQ(seen->date, v.date);
    EXPECT_EQ(seen->caller, v.phone + " " + v.name + " of " + v.city);
    EXPECT_TRUE(seen->has_city);
  }
}

TEST(Records, ACatchRecordReadsBackItsValues) {
  // A name that holds " a.k.a., " or a phone that holds " using " cannot be read back: the
  // reading takes the first " a.k.a., " and the last " using ".
  for (const Values& v : {kValues[0], kValues[1], kValues[2]}) {
    SCOPED_TRACE(v.name);
    const std::string text =
        door::record_text(door::catch_record_items(v.name, v.alias, v.phone, v.date, v.time));
    EXPECT_EQ(text + kCrLf, catch_record({v.name, v.city, v.phone, v.alias}, {v.time, v.date}));
    const std::optional<door::CatchRecordSeen> seen = door::read_catch_record(text);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->user_name, v.name);
    EXPECT_EQ(seen->alias, v.alias);
    EXPECT_EQ(seen->home_phone, v.phone);
    EXPECT_EQ(seen->date, v.date);
    EXPECT_EQ(seen->time, v.time);
  }
}

TEST(Records, LinesOfAnotherFormAreNoRecords) {
  for (const char* line : {"", "214-555-0134", "214-555-0134 JANE ROE of DALLAS at 14:05 on 3-07",
                           "214-555-0134 JANE ROE of DALLAS at 14:5x on 03-07",
                           "214-555-0134 JANE ROE of DALLAS at 14:05 in 03-07"}) {
    EXPECT_FALSE(door::read_new_user_record(line)) << line;
  }
  // " of " anywhere before the stamps, and nothing that only looks like it.
  const struct {
    const char* caller;
    bool has_city;
  } kCallers[] = {
      {"214-555-0134 JANE ROE", false},
      {" of ", true},
      {" of X", true},
      {"X of ", true},
      {"X of", false},
      {"of X", false},
      {"JANE ROE OF DALLAS", false},
      {"A of B of C", true},
      {"", false},
  };
  for (const auto& c : kCallers) {
    const std::optional<door::NewUserRecordSeen> seen =
        door::read_new_user_record(std::string(c.caller) + " at 14:05 on 03-07");
    ASSERT_TRUE(seen) << c.caller;
    EXPECT_EQ(seen->has_city, c.has_city) << c.caller;
  }
  for (const char* line : {"", "JANE ROE using 214 got caught on 03-07 at 14:05",
                           "JANE ROE a.k.a., JR got caught on 03-07 at 14:05",
                           "JANE ROE got caught on 03-07 a.k.a., JR using 214"}) {
    EXPECT_FALSE(door::read_catch_record(line)) << line;
  }
}

}  // namespace
}  // namespace twincatch_test
