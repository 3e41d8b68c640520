/*
 * Lays out the door's two records as lists of text pieces, and takes finished lines apart again by
 * looking for the same fixed texts. Both directions use the constants of facts.h, so a changed
 * wording alters writing and reading together, and lines already on disk in the old wording stop
 * matching. Items and parsed fields are views that own nothing: the caller's strings, or the line,
 * must outlive them.
 */
#include "door/records.h"

#include <cstdint>
#include <cstring>

namespace door {
namespace {

// "dd<separator>dd".
bool is_stamp(std::string_view text, char separator) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // The length test comes first because it makes the indexing valid. Only the shape is checked:
  // "99:99" passes as a time.
  return text.size() == kStampLength && text[2] == separator && digit(text[0]) && digit(text[1]) &&
         digit(text[3]) && digit(text[4]);
}

// Whether `caller` holds " of ", by a walk of four-byte words from its end, where the city is
// shorter than the phone and name before it: a search for its first byte would stop at every
// blank of the line, and the checker asks this of every register line.
bool holds_city_mark(std::string_view caller) {
  static_assert(kRecordBeforeCity.size() == sizeof(std::uint32_t));
  std::uint32_t mark;
  std::memcpy(&mark, kRecordBeforeCity.data(), sizeof mark);
  // i is the end of the four-byte window, so stopping below 4 keeps the unsigned subtraction from
  // wrapping and skips texts too short to hold the mark. The window moves one byte at a time, and
  // memcpy allows it to start at any address.
  for (std::size_t i = caller.size(); i >= sizeof mark; --i) {
    std::uint32_t word;
    std::memcpy(&word, caller.data() + i - sizeof mark, sizeof word);
    if (word == mark) return true;
  }
  return false;
}

}  // namespace

RecordItems new_user_record_items(std::string_view home_phone, std::string_view user_name,
                                  std::string_view city, std::string_view time,
                                  std::string_view date) {
  return {home_phone, kRecordAfterPhone, user_name, kRecordBeforeCity, city, kRecordBeforeTime,
          time,       kRecordBeforeDate, date};
}

RecordItems catch_record_items(std::string_view user_name, std::string_view alias,
                               std::string_view home_phone, std::string_view date,
                               std::string_view time) {
  // Date before time here, the reverse of the new-user record; all are plain views, so a swap
  // would still compile.
  return {user_name, kCatchBeforeAlias, alias, kCatchBeforePhone, home_phone, kCatchBeforeDate,
          date,      kCatchBeforeTime,  time};
}

std::size_t record_length(const RecordItems& items) {
  std::size_t length = 0;
  for (const std::string_view item : items) length += item.size();
  return length;
}

std::string record_text(const RecordItems& items) {
  std::string text;
  text.reserve(record_length(items));
  for (const std::string_view item : items) text += item;
  return text;
}

std::optional<NewUserRecordSeen> read_new_user_record(std::string_view line) {
  constexpr std::size_t kTail = kNewUserStampsLength;
  // The tail is 4 + 5 + 4 + 5 = 18 characters. This test keeps the subtraction below from
  // wrapping; a line of exactly 18 can still match, with an empty caller.
  if (line.size() < kTail) return std::nullopt;
  const std::string_view tail = line.substr(line.size() - kTail);
  if (!tail.starts_with(kRecordBeforeTime)) return std::nullopt;
  const std::string_view after_time = tail.substr(kRecordBeforeTime.size() + kStampLength);
  if (!after_time.starts_with(kRecordBeforeDate)) return std::nullopt;
  NewUserRecordSeen seen;
  seen.time = tail.substr(kRecordBeforeTime.size(), kStampLength);
  seen.date = after_time.substr(kRecordBeforeDate.size());
  if (!is_stamp(seen.time, ':') || !is_stamp(seen.date, '-')) return std::nullopt;
  seen.caller = line.substr(0, line.size() - kTail);
  seen.has_city = holds_city_mark(seen.caller);
  return seen;
}

std::optional<CatchRecordSeen> read_catch_record(std::string_view line) {
  // Searching from both ends gives the widest span, so a fixed text repeated inside the alias or
  // phone doesn't end the record early.
  const std::size_t alias = line.find(kCatchBeforeAlias);
  const std::size_t date = line.rfind(kCatchBeforeDate);
  if (alias == std::string_view::npos || date == std::string_view::npos || date < alias) {
    return std::nullopt;
  }
  const std::size_t phone = line.rfind(kCatchBeforePhone, date);
  if (phone == std::string_view::npos || phone < alias) return std::nullopt;
  const std::size_t alias_start = alias + kCatchBeforeAlias.size();
  const std::size_t phone_start = phone + kCatchBeforePhone.size();
  const std::size_t date_start = date + kCatchBeforeDate.size();
  const std::size_t time = line.find(kCatchBeforeTime, date_start);
  CatchRecordSeen seen;
  seen.user_name = line.substr(0, alias);
  // The two marks can share a blank: in "Al a.k.a., using 5" the phone mark starts one before
  // alias_start. The alias is then empty, where the plain subtraction would wrap and take the rest
  // of the line.
  seen.alias = line.substr(alias_start, phone < alias_start ? 0 : phone - alias_start);
  seen.home_phone = line.substr(phone_start, date - phone_start);
  // A line without a time is still accepted: everything after the date mark becomes the date, and
  // time stays empty.
  if (time == std::string_view::npos) {
    seen.date = line.substr(date_start);
  } else {
    seen.date = line.substr(date_start, time - date_start);
    seen.time = line.substr(time + kCatchBeforeTime.size());
  }
  return seen;
}

}  // namespace door
