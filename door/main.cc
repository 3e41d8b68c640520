// Entry point: start-up, the run, and the one closing path of every run.

#include <cstdio>
#include <optional>
#include <string>

#include "door/command_options.h"
#include "door/phone_form.h"
#include "door/run.h"
#include "textio/command_line.h"
#include "textio/failure_context.h"
#include "textio/program.h"
#include "textio/run.h"
#include "textio/run_exit.h"

namespace {

// Asked what it is, the door answers on standard output before the run touches the console, a
// file or the log. The C runtime ends the line the platform's way.
int answer(std::string_view line) {
  std::puts(std::string(line).c_str());
  return 0;
}

constexpr int kUnknownForm = 2;

int door_main(int argc, char** argv) {
  textio::Run run(textio::host::system_host());
  textio::keep_command_line(run, argc, argv);
  switch (textio::command_option(run)) {
    case textio::CommandOption::help:
      return answer(door::kUsageLine);
    case textio::CommandOption::version:
      return answer(door::kVersionLine);
    case textio::CommandOption::none:
      break;
  }
  door::PhoneForm phone_form = door::PhoneForm::as_written;
  if (const auto form = textio::take_leading_option(run, door::kPhoneFormOption)) {
    const std::optional<door::PhoneForm> named = door::phone_form_named(*form);
    if (!named) {
      // A sysop's typing error: nothing runs, so that no caller's phone is taken another way.
      textio::report_program_problem(run, "twincatch",
                                     "unknown phone form \"" + textio::log_safe(*form) +
                                         "\"; the one form is " +
                                         std::string(door::kDashedFormName));
      return kUnknownForm;
    }
    phone_form = *named;
  }
  textio::start_run(run);
  int failure_number = 0;
  try {
    door::run(run, phone_form);
  } catch (...) {
    // Whatever was thrown, the run ends by the closing path: open files keep their text.
    failure_number = textio::report_current_exception(run);
  }
  return textio::finish_run(run, failure_number);
}

}  // namespace

// The exit status is 0 whatever happens, as after a failure.
int main(int argc, char** argv) {
  return textio::run_program("twincatch", 0, [&] { return door_main(argc, argv); });
}
