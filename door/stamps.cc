#include "door/stamps.h"

#include "textio/clock.h"
#include "textio/text_ops.h"

namespace door {

namespace {
constexpr long kStampLength = 5;  // hh:mm of hh:mm:ss, mm-dd of mm-dd-yyyy
}  // namespace

Stamps take_stamps() {
  Stamps stamps;
  stamps.time = textio::first_chars(textio::time_of_day(), kStampLength);
  stamps.date = textio::first_chars(textio::date_text(), kStampLength);
  return stamps;
}

}  // namespace door
