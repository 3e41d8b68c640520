#pragma once
// The frame of every program's main: whatever the program's own handling lets escape ends it
// with a line on standard error and a status of the program's choosing, never with the C++
// runtime's abort.

#include <string_view>

namespace textio {

// Writes "<program>: out of memory" or "<program>: internal error" (with the exception's own
// text, when it has one) and a line feed to standard error, without the heap. Call only from a
// catch block.
void report_escaped_exception(std::string_view program) noexcept;

// Runs `body` (returning the exit status); an exception that leaves it is reported and the
// program ends with `status_on_exception`.
template <typename Body>
int run_program(std::string_view program, int status_on_exception, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    report_escaped_exception(program);
    return status_on_exception;
  }
}

}  // namespace textio
