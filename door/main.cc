// Entry point: start-up, the run, and the one closing path of every run.

#include "door/run.h"
#include "textio/run_exit.h"

int main(int argc, char** argv) {
  textio::start_run(argc, argv);
  int failure_number = 0;
  try {
    door::run();
  } catch (...) {
    // Whatever was thrown, the run ends by the closing path: open files keep their text.
    failure_number = textio::report_current_exception();
  }
  return textio::finish_run(failure_number);
}
