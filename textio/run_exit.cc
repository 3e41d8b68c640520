#include "textio/run_exit.h"

#include <new>
#include <string>
#include <string_view>

#include "textio/channels.h"
#include "textio/console.h"
#include "textio/control_codes.h"
#include "textio/failure_context.h"
#include "textio/host/host.h"

namespace textio {
namespace {

constexpr std::string_view kKeyPrompt = "Hit any key to return to system";

}  // namespace

void start_run(Run& run) {
  // First, so that a request to end the run is answered from the run's first call on.
  host::ignore_break_keys();
  host::end_on_request();
  host::keep_standard_streams_open();
  console_start(run);
}

void report_failure(Run& run, const Failure& failure) noexcept {
  const ReportLine report =
      failure_report_line(failure.number, host::code_offset(failure.call_site));
  // The line between two line ends, in one write, made without the heap.
  char between[sizeof report.bytes + 2 * kLineEnd.size()];
  std::size_t length = 0;
  for (const std::string_view part : {kLineEnd, report.text(), kLineEnd}) {
    part.copy(between + length, part.size());
    length += part.size();
  }
  try {
    write_report_text(run, std::string_view(between, length));
    // Which step and which file failed: a report alone leaves a sysop with many nodes and paths
    // guessing. Out of memory, the line goes without it, or not at all.
    std::string line(report.text());
    try {
      const std::string context = context_text(failure.context);
      if (!context.empty()) line += "; " + context;
    } catch (const std::bad_alloc&) {
    }
    // A host that sends standard output nowhere would hide every failure: standard error gets
    // the line too, unless the console already showed it there. The system log always does.
    write_log_line(
        run, LogLevel::failure, line,
        standard_output_redirected(run) &&
            !run.host().same_file(run.host().standard_output(), run.host().standard_error()));
  } catch (const std::bad_alloc&) {
  }
}

[[gnu::noinline]] int report_current_exception(Run& run) noexcept {
  // A foreign exception has no call of its own to show: its report locates the entry point.
  const void* entry_point = TEXTIO_RETURN_ADDRESS();
  int number = kInternalError;
  try {
    throw;
  } catch (const Failure& failure) {
    report_failure(run, failure);
    return failure.number;
  } catch (const std::bad_alloc&) {
    number = kOutOfMemory;
  } catch (...) {
  }
  report_failure(run, Failure{number, entry_point});
  return number;
}

int finish_run(Run& run, int failure_number) {
  close_all_channels(run);
  if (failure_number != 0 && !standard_input_redirected(run) && !standard_output_redirected(run)) {
    write_report_text(run, std::string(kLineEnd) + std::string(kKeyPrompt));
    run.host().wait_for_key(run.host().standard_input());
    write_report_text(run, kLineEnd);
  }
  restore_console(run);
  return 0;
}

}  // namespace textio
