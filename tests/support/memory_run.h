#pragma once
// The door run in the test process over a MemoryHost, as its entry point runs it (start-up of
// the console, the run, the one closing path), on either build: the rows of the end-to-end
// tables run here too, so that the in-memory host is held to what the real system does.

#include <cstdint>
#include <string_view>

#include "tests/support/door_case.h"
#include "tests/support/memory_host.h"

namespace twincatch_test {

struct MemoryRun {
  int failure = 0;       // the failure that ended the run; 0 after a normal end
  bool stopped = false;  // the host stopped it (MemoryHost::stop_at_call): no closing path
};

// Runs the door with `command_tail` (the configuration's path as the host gives it) over
// `host`, in its current folder.
MemoryRun run_door_in_memory(MemoryHost& host, std::string_view command_tail);

// The node of `c` in /node of a MemoryHost (its other programs, read-only and unreadable files
// and file-size limit made there), the door run on it, and the same expectations as
// run_door_case. A row that names a POSIX path is skipped.
void run_door_case_in_memory(const DoorCase& c);

// The local time that a row's faketime ("@2001-03-07 14:05:00", "2001-03-07 23:59:59.75")
// stands for.
textio::host::LocalTime local_time_of(std::string_view faketime);

}  // namespace twincatch_test
