// The failure message table, the report line's text and its location, in process. Every failure
// the built door can meet, end to end, is in failures_end_to_end_test.cc.

#include <gtest/gtest.h>

#include "textio/failure.h"
#include "textio/host/host.h"

namespace textio {
namespace {

// Checks how a failure number becomes its message, with numbers outside the table giving
// "Unprintable error", and how a location is printed. The location test raises real failures
// through failing_operation() from two separate functions and compares what the caught Failure
// carries.
TEST(FailureMessage, TableAndUnknownNumbers) {
  struct Case {
    int number;
    const char* text;
  } cases[] = {
      {5, "Illegal function call"},
      {7, "Out of memory"},
      {14, "Out of string space"},
      {24, "Device timeout"},
      {25, "Device fault"},
      {27, "Out of paper"},
      {52, "Bad file name or number"},
      {53, "File not found"},
      {57, "Device I/O error"},
      {61, "Disk full"},
      {62, "Input past end of file"},
      {64, "Bad file name"},
      {67, "Too many files"},
      {68, "Device unavailable"},
      {70, "Permission denied"},
      {71, "Disk not ready"},
      {72, "Disk-media error"},
      {73, "Advanced feature unavailable"},
      {75, "Path/File access error"},
      {76, "Path not found"},
      {0, "Unprintable error"},
      {1, "Unprintable error"},
      {63, "Unprintable error"},
      {255, "Unprintable error"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure_message(c.number), c.text) << c.number;
}

// The high 16 bits come first: 0x1F3A07F2 gives 1F3A:07F2. Each group is padded to four digits, so
// 0x0A gives 0000:000A.
TEST(FailureReport, LocationIsTwoGroupsOfUpperCaseHex) {
  EXPECT_EQ(failure_report_text(53, 0x1F3A07F2u),
            "File not found in module Vaze0001 at address 1F3A:07F2");
  EXPECT_EQ(failure_report_text(99, 0x0000000Au),
            "Unprintable error in module Vaze0001 at address 0000:000A");
}

// Not inlined, so that each caller keeps a call of its own to be located.
[[gnu::noinline]] void failing_operation(int number) {
  TEXTIO_CALL_SITE;
  fail(number);
}

[[gnu::noinline]] std::uint32_t location_of_first_call() {
  try {
    failing_operation(5);
  } catch (const Failure& f) {
    return textio::host::code_offset(f.call_site);
  }
  return 0;
}

[[gnu::noinline]] std::uint32_t location_of_second_call() {
  try {
    failing_operation(7);
  } catch (const Failure& f) {
    return textio::host::code_offset(f.call_site);
  }
  return 0;
}

TEST(FailureLocation, DifferentCallSitesGiveDifferentLocations) {
  std::uint32_t first = location_of_first_call();
  EXPECT_NE(first, 0u);
  // Two calls from different places, but failing_operation() is reached from the same one, so the
  // location must not change.
  EXPECT_EQ(first, location_of_first_call());
  EXPECT_NE(first, location_of_second_call());
}

}  // namespace
}  // namespace textio
