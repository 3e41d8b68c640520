#pragma once
// The two records the door writes, said once: the items of each in the order they are written,
// and the reading of a line back into them, for twincatch-check and twincatch-import.
//
//   new-user record (numbers.dat): "<phone> <name> of <city> at hh:mm on mm-dd"
//   catch record (caught.log):     "<name> a.k.a., <alias> using <phone> got caught on mm-dd at
//   hh:mm"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "door/facts.h"

namespace door {

// "hh:mm" and "mm-dd".
inline constexpr std::size_t kStampLength = 5;
// " at hh:mm on mm-dd", which ends a new-user record.
inline constexpr std::size_t kNewUserStampsLength =
    kRecordBeforeTime.size() + kStampLength + kRecordBeforeDate.size() + kStampLength;

// A record's items, the caller's values between the fixed texts, written one after the other,
// the line end after the last.
using RecordItems = std::array<std::string_view, 9>;

RecordItems new_user_record_items(std::string_view home_phone, std::string_view user_name,
                                  std::string_view city, std::string_view time,
                                  std::string_view date);
RecordItems catch_record_items(std::string_view user_name, std::string_view alias,
                               std::string_view home_phone, std::string_view date,
                               std::string_view time);

std::size_t record_length(const RecordItems& items);
std::string record_text(const RecordItems& items);  // without its line end

// A line (without its line end) read as a new-user record: its stamps, "hh:mm" and "mm-dd" in
// digits, end it after " at " and " on ". The caller's values before them cannot be told apart
// for certain (a name may hold " of "), so they are given as they stand, with whether " of "
// is among them at all.
struct NewUserRecordSeen {
  std::string_view caller;  // "<phone> <name> of <city>"
  bool has_city = false;
  std::string_view time;
  std::string_view date;
};
std::optional<NewUserRecordSeen> read_new_user_record(std::string_view line);

// A line read as a catch record: the name before the first " a.k.a., ", the date after the
// last " got caught on ", the phone after the last " using " before it.
struct CatchRecordSeen {
  std::string_view user_name;
  std::string_view alias;
  std::string_view home_phone;
  std::string_view date;
  std::string_view time;
};
std::optional<CatchRecordSeen> read_catch_record(std::string_view line);

}  // namespace door
