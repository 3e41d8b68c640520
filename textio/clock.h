#pragma once
// Clock stamps: the time of day hh:mm:ss (to the nearest second, hours not wrapped at 24) and
// the date mm-dd-yyyy.

#include <string>

#include "textio/run.h"

namespace textio {

// As the run's host's clock reads now.
std::string time_of_day(Run& run);
std::string date_text(Run& run);

// The time of day and the date, as the two above give them, that the local clock read at a
// moment given in UTC: a host's record of when something happened.
struct ClockReading {
  std::string time_of_day;
  std::string date;
};
ClockReading clock_reading_of_utc(int year, int month, int day, int hours, int minutes,
                                  int seconds);

// Pure formatting, tested on its own.
std::string format_time_of_day(int hours, int minutes, int seconds, int hundredths);
std::string format_date(int year, int month, int day);

}  // namespace textio
