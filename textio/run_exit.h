#pragma once
// The frame of every run: start-up before the first step, and the one closing path that both a
// normal end and a failure take.

#include "textio/failure.h"

namespace textio {

// Start-up: signals, console set-up, the command line kept for command_tail().
void start_run(int argc, char** argv);

// Writes the failure report (and, where hosts log it, the same line on standard error).
void report_failure(const Failure& failure);

// End of run: close channels, key prompt after a failure at a terminal, restore the console.
// Returns the exit status, which is 0 after a failure as after a normal end.
int finish_run(int failure_number);

}  // namespace textio
