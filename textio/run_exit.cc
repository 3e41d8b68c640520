#include "textio/run_exit.h"

#include <new>
#include <string>
#include <string_view>

#include "textio/channels.h"
#include "textio/command_line.h"
#include "textio/console.h"
#include "textio/control_codes.h"
#include "textio/failure_context.h"
#include "textio/host/host.h"

namespace textio {
namespace {

constexpr std::string_view kKeyPrompt = "Hit any key to return to system";

}  // namespace

void start_run(int argc, char** argv) {
  host::keep_standard_streams_open();
  host::ignore_break_keys();
  keep_command_line(argc, argv);
  console_start();
}

void report_failure(const Failure& failure) {
  const std::string text = failure_report_text(failure.number, failure.location);
  std::string report(kLineEnd);
  report += text;
  report += kLineEnd;
  write_report_text(report);
  // Which step and which file failed: a report alone leaves a sysop with many nodes and paths
  // guessing. Out of memory, the report goes without it.
  std::string line = text;
  try {
    const std::string context = context_text(failure_context());
    if (!context.empty()) line += "; " + context;
  } catch (const std::bad_alloc&) {
  }
  // A host that sends standard output nowhere would hide every failure: standard error gets
  // the line too, unless the console already showed it there. The system log always does.
  write_log_line(LogLevel::failure, line,
                 standard_output_redirected() &&
                     !host::same_file(host::standard_output(), host::standard_error()));
}

int finish_run(int failure_number) {
  close_all_channels();
  if (failure_number != 0 && !standard_input_redirected() && !standard_output_redirected()) {
    write_report_text(std::string(kLineEnd) + std::string(kKeyPrompt));
    host::wait_for_key(host::standard_input());
    write_report_text(kLineEnd);
  }
  restore_console();
  return 0;
}

}  // namespace textio
