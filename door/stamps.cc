#include "door/stamps.h"

#include "textio/clock.h"
#include "textio/text_ops.h"

namespace door {

namespace {
constexpr long kStampLength = 5;  // hh:mm of hh:mm:ss, mm-dd of mm-dd-yyyy
}  // namespace

Stamps take_stamps(textio::Run& run) {
  // Two queries of the clock, the time of day first.
  const std::string time_of_day = textio::time_of_day(run);
  return stamps_from(time_of_day, textio::date_text(run));
}

Stamps stamps_from(std::string_view time_of_day, std::string_view date) {
  Stamps stamps;
  stamps.time = textio::first_chars(time_of_day, kStampLength);
  stamps.date = textio::first_chars(date, kStampLength);
  return stamps;
}

}  // namespace door
