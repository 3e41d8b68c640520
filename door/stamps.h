#pragma once
// The two stamps of a run, taken once and used by every record and notice of that run.

#include <string>

namespace door {

struct Stamps {
  std::string time;  // hh:mm, to the nearest second
  std::string date;  // mm-dd: no year is recorded anywhere
};

// The time of day first, then the date, each by its own query of the clock.
Stamps take_stamps();

}  // namespace door
