/*
 * Rethrows the exception that the caller's catch block holds to learn its kind, then writes the
 * line piece by piece, so no string is built.
 */
#include "textio/program.h"

#include <cstdio>
#include <exception>
#include <new>

namespace textio {

void report_escaped_exception(std::string_view program) noexcept {
  std::string_view what = "internal error";
  std::string_view detail;
  try {
    throw;
  } catch (const std::bad_alloc&) {
    what = "out of memory";
  } catch (const std::exception& exception) {
    // The text outlives this handler: the caller's catch block still holds the exception.
    detail = exception.what();
  } catch (...) {
  }
  std::fwrite(program.data(), 1, program.size(), stderr);
  std::fputs(": ", stderr);
  std::fwrite(what.data(), 1, what.size(), stderr);
  if (!detail.empty()) {
    std::fputs(": ", stderr);
    std::fwrite(detail.data(), 1, detail.size(), stderr);
  }
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace textio
