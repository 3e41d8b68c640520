#pragma once
// The host's system calls, behind plain functions. Their only implementation on this host is
// textio/host_posix.cc; nothing else in the door calls the operating system.

#include <cstdint>

namespace textio::host {

// --- process ---------------------------------------------------------------------------

// Offset of a code address from the program's load base (what addr2line reads).
std::uint32_t code_offset(const void* address);

// --- files -----------------------------------------------------------------------------

// --- terminal and standard streams -----------------------------------------------------

// --- clock -----------------------------------------------------------------------------

// Local civil time from the system clock; hundredths are the nanoseconds cut to 1/100 s.
struct LocalTime {
  int year;
  int month;  // 1 to 12
  int day;    // 1 to 31
  int hours;
  int minutes;
  int seconds;
  int hundredths;
};
LocalTime local_time();

}  // namespace textio::host
