#include "textio/run_exit.h"

#include <unistd.h>

#include <string>

#include "textio/channels.h"
#include "textio/command_line.h"
#include "textio/console.h"

namespace textio {
void start_run(int argc, char** argv) {
  keep_command_line(argc, argv);
  console_start();
}
void report_failure(const Failure& failure) {
  std::string line = "\r\n" + failure_report_text(failure.number, failure.location) + "\r\n";
  (void)!::write(1, line.data(), line.size());
}
int finish_run(int) {
  close_all_channels();
  return 0;
}
}  // namespace textio
