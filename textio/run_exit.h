#pragma once
// The frame of every run: start-up before the first step, and the one closing path that both a
// normal end and a failure take.

#include "textio/failure.h"
#include "textio/run.h"

namespace textio {

// Start-up: standard streams, signals, console set-up. The entry point has kept the command
// line already (keep_command_line(run, ...)), to answer --help and --version before any of this.
void start_run(Run& run);

// Writes the failure report (and, where hosts log it, the same line on standard error). Never
// throws: out of memory, the report still goes to the console, without its context.
void report_failure(Run& run, const Failure& failure) noexcept;

// Reports the exception being handled as the failure that ends the run, and returns its number:
// a Failure as raised, std::bad_alloc as 7 "Out of memory", any other exception as 51, which has
// no message of its own. So every exception reaches the closing path (finish_run) and the files
// still open keep their buffered text. Call only from the entry point's catch block.
int report_current_exception(Run& run) noexcept;

// End of run: close channels, key prompt after a failure at a terminal, restore the console.
// Returns the exit status, which is 0 after a failure as after a normal end.
int finish_run(Run& run, int failure_number);

}  // namespace textio
