/*
 * Parses the raw bytes of a user base into accounts, with one reader for each host format behind
 * read_user_base. Each reader walks the records in order, passes over empty slots without losing
 * count, and checks a record's shape before it takes values from it. The first fault throws, so a
 * caller gets the whole list or none of it. The accounts own their strings and do not depend on
 * the bytes afterwards.
 */
#include "import/user_base.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace account_import {

namespace {

std::string record_text(long number) { return "record " + std::to_string(number); }

// Being noreturn, it lets callers use the values they have just tested without an else branch.
[[noreturn]] void refuse(std::string message) { throw UserBaseError{std::move(message)}; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The number `count` digits at `at` spell, or nullopt where one is not a digit.
std::optional<int> digits_at(std::string_view text, std::size_t at, std::size_t count) {
  // A text too short gives nullopt instead of a read past its end, so the date readers may call
  // this before they check the length.
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!is_digit(text[i])) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Hours, minutes and seconds have no lower bound here because digits_at cannot give a negative
// number. Second 60 is let through, as a leap second is written that way.
bool plausible_date(const FirstOn& when) {
  return when.month >= 1 && when.month <= 12 && when.day >= 1 && when.day <= 31 &&
         when.hours <= 23 && when.minutes <= 59 && when.seconds <= 60;
}

// --- Synchronet 3.x: data/user/user.tab ------------------------------------------------------
// One line per user number, in order, ended by LF and padded with blanks to a fixed length;
// fields separated by TAB.
namespace synchronet {

// Field positions count from 0, so a line must have at least 32 fields for kFirstOn to exist.
constexpr std::size_t kNumber = 0;
constexpr std::size_t kAlias = 1;
constexpr std::size_t kLocation = 9;
constexpr std::size_t kPhone = 11;
constexpr std::size_t kMiscFlags = 16;
constexpr std::size_t kFirstOn = 31;
constexpr unsigned long kDeleted = 0x1;
constexpr unsigned long kInactive = 0x40;
constexpr std::size_t kFirstOnLength = 16;  // YYYYMMDDThhmmssZ

// Empty fields are kept so that later positions do not shift: "7", TAB, TAB, "X" gives three
// fields, the middle one empty. The results are views into `line` and last only as long as its
// bytes.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t from = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', from);
    fields.push_back(line.substr(from, tab == std::string_view::npos ? tab : tab - from));
    if (tab == std::string_view::npos) return fields;
    from = tab + 1;
  }
}

// YYYYMMDDThhmmssZ, in UTC.
FirstOn first_on(std::string_view text, long number) {
  FirstOn when;
  const auto year = digits_at(text, 0, 4);
  const auto month = digits_at(text, 4, 2);
  const auto day = digits_at(text, 6, 2);
  const auto hours = digits_at(text, 9, 2);
  const auto minutes = digits_at(text, 11, 2);
  const auto seconds = digits_at(text, 13, 2);
  // The length test must come first, since it keeps text[8] and text[15] within the text.
  if (text.size() != kFirstOnLength || text[8] != 'T' || text[15] != 'Z' || !year || !month ||
      !day || !hours || !minutes || !seconds) {
    refuse(record_text(number) + ": the first-on date (field " + std::to_string(kFirstOn) +
           ") is \"" + std::string(text) + "\", not YYYYMMDDThhmmssZ");
  }
  // For "19970412T183005Z" this is 1997, 4, 12, 18, 30, 5, followed by has_time and utc.
  when = {*year, *month, *day, *hours, *minutes, *seconds, true, true};
  if (!plausible_date(when)) {
    refuse(record_text(number) + ": the first-on date \"" + std::string(text) + "\" is no date");
  }
  return when;
}

// Each digit moves the earlier ones up four bits: "41" gives 4, then 0x41, which has both kDeleted
// and kInactive set. An empty field gives 0. Digits beyond the width of the type push out only the
// highest bits, so the two low flags tested here stay right.
unsigned long misc_flags(std::string_view text, long number) {
  unsigned long flags = 0;
  for (char c : text) {
    int digit = 0;
    if (is_digit(c))
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else {
      refuse(record_text(number) + ": the misc flags (field " + std::to_string(kMiscFlags) +
             ") are \"" + std::string(text) + "\", not a hex number");
    }
    flags = (flags << 4) | static_cast<unsigned long>(digit);
  }
  return flags;
}

std::vector<Account> read(std::string_view bytes) {
  if (bytes.find('\0') != std::string_view::npos) {
    refuse(
        "it holds NUL bytes, which a Synchronet user.tab (text lines) never does: "
        "is it another host's user base?");
  }
  std::vector<Account> accounts;
  long number = 0;
  std::size_t from = 0;
  while (from < bytes.size()) {
    // Counted before the blank test, so an empty slot still uses up its number and the lines after
    // it match theirs.
    ++number;
    const std::size_t end = bytes.find('\n', from);
    if (end == std::string_view::npos) {
      refuse(record_text(number) + " is cut short: it has no line end (the file is truncated)");
    }
    std::string_view line = bytes.substr(from, end - from);
    from = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(' ') == std::string_view::npos) continue;  // an empty slot
    const std::vector<std::string_view> fields = fields_of(line);
    // Must precede the indexing below, where kFirstOn is the highest position used.
    if (fields.size() <= kFirstOn) {
      refuse(record_text(number) + " has " + std::to_string(fields.size()) +
             " fields, too few for a Synchronet user.tab line (its first-on date is field " +
             std::to_string(kFirstOn) + ")");
    }
    // Compared as text, so a number with leading zeros or blanks is refused too. This catches a
    // lost or extra line at the first record out of step.
    if (fields[kNumber] != std::to_string(number)) {
      refuse(record_text(number) + " begins with \"" + std::string(fields[kNumber].substr(0, 20)) +
             "\", not its user number " + std::to_string(number));
    }
    Account account;
    account.number = number;
    account.name = fields[kAlias];
    account.city = fields[kLocation];
    account.phone = fields[kPhone];
    account.first_on = first_on(fields[kFirstOn], number);
    const unsigned long flags = misc_flags(fields[kMiscFlags], number);
    account.deleted = (flags & kDeleted) != 0;
    account.inactive = (flags & kInactive) != 0;
    accounts.push_back(std::move(account));
  }
  return accounts;
}

}  // namespace synchronet

// --- WWIV 5: data/user.lst -------------------------------------------------------------------
// Fixed records of 1,024 bytes, record N for user N; record 0 and empty slots all zero bytes.
// Strings end with a NUL inside their field.
namespace wwiv {

constexpr std::size_t kRecordSize = 1024;
// `size` includes the closing NUL, so the 13 bytes of kPhone hold at most 12 characters.
struct Field {
  std::size_t offset;
  std::size_t size;
  std::string_view name;
};
constexpr Field kRealName = {31, 21, "real name"};
constexpr Field kPhone = {59, 13, "phone"};
constexpr Field kCity = {116, 31, "city"};
constexpr Field kState = {147, 3, "state"};
constexpr Field kFirstOn = {183, 9, "first-on date"};
constexpr std::size_t kFlags = 576;
constexpr unsigned char kDeleted = 0x01;
constexpr unsigned char kInactive = 0x02;

bool all_zero(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; });
}

// Whatever follows the first NUL in the field is ignored. A field without a NUL is refused, as its
// text would otherwise run on into the next field.
std::string string_of(std::string_view record, const Field& field, long number) {
  const std::string_view bytes = record.substr(field.offset, field.size);
  const std::size_t end = bytes.find('\0');
  if (end == std::string_view::npos) {
    refuse(record_text(number) + ": the " + std::string(field.name) + " (" +
           std::to_string(field.size) + " bytes at offset " + std::to_string(field.offset) +
           ") has no NUL end");
  }
  return std::string(bytes.substr(0, end));
}

// MM/DD/YY, the board's local date; a two-digit year as POSIX strptime's %y reads it.
FirstOn first_on(std::string_view text, long number) {
  const auto month = digits_at(text, 0, 2);
  const auto day = digits_at(text, 3, 2);
  const auto year = digits_at(text, 6, 2);
  FirstOn when;
  if (text.size() != 8 || text[2] != '/' || text[5] != '/' || !month || !day || !year) {
    refuse(record_text(number) + ": the first-on date is \"" + std::string(text) +
           "\", not MM/DD/YY");
  }
  constexpr int kLastOfLastCentury = 69;  // 69 to 99 are 1969 to 1999
  // "07/04/98" gives 1998 and "07/04/68" gives 2068. The time fields keep their zeros and has_time
  // stays false, so accounts of one day are ordered by number.
  when.year = *year >= kLastOfLastCentury ? 1900 + *year : 2000 + *year;
  when.month = *month;
  when.day = *day;
  if (!plausible_date(when)) {
    refuse(record_text(number) + ": the first-on date \"" + std::string(text) + "\" is no date");
  }
  return when;
}

std::vector<Account> read(std::string_view bytes) {
  // For a file shorter than one record, substr yields what there is; if that is all zero, the size
  // test below refuses it.
  if (!all_zero(bytes.substr(0, kRecordSize))) {
    refuse(
        "record 0 is not all zero bytes, as the first record of a WWIV user.lst is: "
        "is it another host's user base?");
  }
  // Records count from 0, so the number of whole records is also the number of the broken one:
  // 2,500 bytes are records 0 and 1 and 452 bytes of record 2.
  if (bytes.size() % kRecordSize != 0) {
    refuse(record_text(static_cast<long>(bytes.size() / kRecordSize)) +
           " is cut short: " + std::to_string(bytes.size() % kRecordSize) + " of its " +
           std::to_string(kRecordSize) + " bytes (the file is truncated)");
  }
  std::vector<Account> accounts;
  for (std::size_t at = kRecordSize; at < bytes.size(); at += kRecordSize) {
    const std::string_view record = bytes.substr(at, kRecordSize);
    // The number comes from the position, so skipped slots leave gaps: offset 3072 is user 3
    // whether or not user 2 exists.
    const long number = static_cast<long>(at / kRecordSize);
    if (all_zero(record)) continue;
    Account account;
    account.number = number;
    account.name = string_of(record, kRealName, number);
    // As WWIV writes DOOR.SYS line 11.
    account.city = string_of(record, kCity, number) + ", " + string_of(record, kState, number);
    account.phone = string_of(record, kPhone, number);
    account.first_on = first_on(string_of(record, kFirstOn, number), number);
    const auto flags = static_cast<unsigned char>(record[kFlags]);
    account.deleted = (flags & kDeleted) != 0;
    account.inactive = (flags & kInactive) != 0;
    accounts.push_back(std::move(account));
  }
  return accounts;
}

}  // namespace wwiv

}  // namespace

// The match is exact, letter case included, and `kind` is left untouched when the result is false.
bool host_kind_named(std::string_view name, HostKind& kind) {
  if (name == "synchronet")
    kind = HostKind::synchronet;
  else if (name == "wwiv")
    kind = HostKind::wwiv;
  else
    return false;
  return true;
}

std::vector<Account> read_user_base(HostKind kind, std::string_view bytes) {
  // Without this test an empty file would pass both checks in wwiv::read and be reported as
  // holding only empty slots.
  if (bytes.empty()) refuse("it is empty: no account to read");
  std::vector<Account> accounts =
      kind == HostKind::synchronet ? synchronet::read(bytes) : wwiv::read(bytes);
  if (accounts.empty()) refuse("it holds no account, only empty slots");
  return accounts;
}

}  // namespace account_import
