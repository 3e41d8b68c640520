#include "door/run.h"

#include "door/catch_handling.h"
#include "door/configuration.h"
#include "door/drop_file.h"
#include "door/number_register.h"
#include "door/stamps.h"
#include "textio/command_line.h"
#include "textio/console.h"

namespace door {

namespace {
constexpr int kBannerColour = 12;   // light red
constexpr int kMessageColour = 14;  // yellow, for everything after the banner
// Empty on purpose: the door has always shown its banner as a blank line in colour 12, so the
// outcome never lands on the cleared screen's top row, and redirected output (what hosts keep
// of it) starts with that line end.
constexpr const char* kBanner = "";
}  // namespace

void run(textio::Run& run, PhoneForm phone_form) {
  RunOutcome outcome;
  run_on(run, textio::command_tail(run), std::nullopt, outcome, phone_form);
}

void run_on(textio::Run& run, std::string_view configuration_path,
            const std::optional<std::string>& drop_file_path, RunOutcome& outcome,
            PhoneForm phone_form) {
  textio::clear_screen(run);
  const Configuration configuration = read_configuration(run, configuration_path);
  outcome.configuration = configuration;
  Caller caller = read_drop_file(run, drop_file_path.value_or(configuration.drop_file_path));
  // The phone the scan, the records and the notice use; the log names it as written too.
  const std::string phone_as_written = caller.home_phone;
  caller.home_phone = in_phone_form(phone_as_written, phone_form);
  outcome.caller = caller;

  textio::set_colour(run, kBannerColour);
  textio::write_item_and_end_line(run, kBanner);
  textio::set_colour(run, kMessageColour);

  // Taken once, just before the register is opened: every record of the run carries them.
  const Stamps stamps = take_stamps(run);
  const RegisterMatch match = register_holds(run, caller.home_phone);
  outcome.caught = match.found;
  if (match.found) {
    handle_catch(run, configuration, caller, stamps, match, phone_as_written);
  } else {
    record_new_user(run, caller, stamps);
  }
}

}  // namespace door
