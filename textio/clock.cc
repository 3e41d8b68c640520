#include "textio/clock.h"

#include "textio/host/host.h"

namespace textio {

namespace {
constexpr int kRoundUpHundredths = 50;  // half a second or more goes to the next second
constexpr int kSecondsPerMinute = 60;
constexpr int kMinutesPerHour = 60;
// A number with leading zeros to at least `width` digits (the clock's values are never negative).
std::string digits(int value, std::size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

}  // namespace

std::string format_time_of_day(int hours, int minutes, int seconds, int hundredths) {
  if (hundredths >= kRoundUpHundredths) ++seconds;
  if (seconds >= kSecondsPerMinute) {
    seconds -= kSecondsPerMinute;
    ++minutes;
  }
  if (minutes >= kMinutesPerHour) {
    minutes -= kMinutesPerHour;
    ++hours;  // not wrapped: the last half second of a day reads 24:00:00, on the same date
  }
  return digits(hours, 2) + ":" + digits(minutes, 2) + ":" + digits(seconds, 2);
}

std::string format_date(int year, int month, int day) {
  return digits(month, 2) + "-" + digits(day, 2) + "-" + digits(year, 4);
}

std::string time_of_day(Run& run) {
  const host::LocalTime now = run.host().local_time();
  return format_time_of_day(now.hours, now.minutes, now.seconds, now.hundredths);
}

std::string date_text(Run& run) {
  const host::LocalTime now = run.host().local_time();
  return format_date(now.year, now.month, now.day);
}

ClockReading clock_reading_of_utc(int year, int month, int day, int hours, int minutes,
                                  int seconds) {
  const host::LocalTime local =
      host::local_time_of_utc({year, month, day, hours, minutes, seconds, 0});
  return {format_time_of_day(local.hours, local.minutes, local.seconds, 0),
          format_date(local.year, local.month, local.day)};
}

}  // namespace textio
