#include "textio/run_exit.h"

#include <string>
#include <string_view>

#include "textio/channels.h"
#include "textio/command_line.h"
#include "textio/console.h"
#include "textio/control_codes.h"
#include "textio/host.h"

namespace textio {
namespace {

constexpr std::string_view kKeyPrompt = "Hit any key to return to system";
// Where hosts and service managers log a door's standard error.
constexpr std::string_view kStandardErrorPrefix = "twincatch: ";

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
  // A host that sends standard output nowhere would hide every failure: standard error gets
  // the line too, unless it already went there.
  if (standard_output_redirected() &&
      !host::same_file(host::standard_output(), host::standard_error())) {
    host::write_bytes(host::standard_error(), std::string(kStandardErrorPrefix) + text + "\n");
  }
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
