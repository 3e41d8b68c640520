#pragma once
// The two stamps of a run, taken once and used by every record and notice of that run.

#include <string>
#include <string_view>

#include "textio/run.h"

namespace door {

struct Stamps {
  std::string time;  // hh:mm, to the nearest second
  std::string date;  // mm-dd: no year is recorded anywhere
};

// The time of day first, then the date, each by its own query of the clock.
Stamps take_stamps(textio::Run& run);

// The stamps of a clock reading given as textio::time_of_day and textio::date_text give it.
Stamps stamps_from(std::string_view time_of_day, std::string_view date);

}  // namespace door
