// Entry point: start-up, the run, and the one closing path of every run.

#include "door/run.h"
#include "textio/failure.h"
#include "textio/run_exit.h"

int main(int argc, char** argv) {
  textio::start_run(argc, argv);
  int failure_number = 0;
  try {
    door::run();
  } catch (const textio::Failure& failure) {
    failure_number = failure.number;
    textio::report_failure(failure);
  }
  return textio::finish_run(failure_number);
}
