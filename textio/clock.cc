#include "textio/clock.h"

namespace textio {
std::string time_of_day() { return "00:00:00"; }
std::string date_text() { return "01-01-1980"; }
std::string format_time_of_day(int, int, int, int) { return {}; }
std::string format_date(int, int, int) { return {}; }
}  // namespace textio
