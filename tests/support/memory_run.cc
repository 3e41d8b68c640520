/*
 * Runs the door inside the test process on a host held in memory and checks rows of the end-to-end
 * table against it. A row's files, locks, size limit and clock go into the host first; its
 * arguments then become one command tail for the run, and the host's streams, files and handle
 * count are compared last. A run leaves by one of two ways: when the host stops it, its channels
 * are closed and nothing else is done, while a normal end or another exception goes on to
 * finish_run with the failure number.
 */
#include "tests/support/memory_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "door/run.h"
#include "textio/channels.h"
#include "textio/command_line.h"
#include "textio/console.h"
#include "textio/run.h"
#include "textio/run_exit.h"

namespace twincatch_test {

MemoryRun run_door_in_memory(MemoryHost& host, std::string_view command_tail) {
  textio::Run run(host);
  textio::console_start(run);
  MemoryRun result;
  try {
    door::RunOutcome outcome;
    door::run_on(run, textio::command_tail_from(command_tail), std::nullopt, outcome);
  } catch (const HostStopped&) {
    // Killed there: nothing more reaches the files. The channels are let go of in memory only,
    // since the stopped host changes nothing.
    result.stopped = true;
    textio::close_all_channels(run);
    return result;
  } catch (...) {
    result.failure = textio::report_current_exception(run);
  }
  textio::finish_run(run, result.failure);
  return result;
}

textio::host::LocalTime local_time_of(std::string_view faketime) {
  // "@" starts a running clock, none a frozen one: the same time to the door.
  if (!faketime.empty() && faketime.front() == '@') faketime.remove_prefix(1);
  textio::host::LocalTime time{};
  const std::string text(faketime);
  double seconds = 0;
  // The fields and the seconds start at zero, so a text that breaks off early fails the test but
  // still gives a defined time.
  EXPECT_EQ(std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%lf", &time.year, &time.month, &time.day,
                        &time.hours, &time.minutes, &seconds),
            6)
      << faketime;
  time.seconds = static_cast<int>(seconds);
  // The half rounds to the nearest hundredth, as a binary fraction may fall just short: 59.75
  // leaves 0.75, then 75.5, cut to 75.
  time.hundredths = static_cast<int>((seconds - time.seconds) * 100 + 0.5);
  return time;
}

void run_door_case_in_memory(const DoorCase& c) {
  SCOPED_TRACE(c.name);
  if (c.posix_path) GTEST_SKIP() << c.name << ": names a POSIX path";
  constexpr std::string_view kNode = "/node";
  MemoryHost host;
  host.set_current_folder(kNode);
  for (const auto& [name, bytes] : c.before) host.add_file(std::string(kNode) + "/" + name, bytes);
  for (const std::string& name : c.read_only) host.make_read_only(std::string(kNode) + "/" + name);
  for (const std::string& name : c.unreadable) {
    host.make_unreadable(std::string(kNode) + "/" + name);
  }
  // Exclusive and record holds both pass true here and differ just in the error that a refused
  // open or lock reports.
  if (!c.locked.empty()) {
    // A record lock is refused as a host with record locks says it.
    host.hold(
        std::string(kNode) + "/" + c.locked, c.hold != Hold::shared, 0,
        c.hold == Hold::record ? textio::host::kLockViolation : textio::host::kSharingViolation);
  }
  if (c.file_size_limit >= 0) host.limit_file_size(static_cast<std::uint64_t>(c.file_size_limit));
  if (!c.faketime.empty()) host.set_local_time(local_time_of(c.faketime));
  std::string tail;
  for (const std::string& argument : c.arguments) tail += (tail.empty() ? "" : " ") + argument;

  run_door_in_memory(host, tail);

  Files expected = c.before;
  // A row lists just the files the run alters or adds; the others must come back with the bytes
  // they had before.
  for (const auto& [name, bytes] : c.changed) expected[name] = bytes;
  EXPECT_EQ(with_location_masked(host.standard_output_bytes()), c.output);
  EXPECT_EQ(
      with_catch_lines_cut(with_context_cut(with_location_masked(host.standard_error_bytes()))),
      error_copy(c.output));
  EXPECT_EQ(host.files_under(kNode), expected);
  EXPECT_EQ(host.open_handles(), 0u) << "files left open";
}

}  // namespace twincatch_test
