#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "door/configuration.h"
#include "door/drop_file.h"
#include "door/phone_form.h"
#include "textio/run.h"

namespace door {

// One door run, in `run` (the textio run the entry point made), from clearing the screen to one of
// its three end points: a new user recorded, a catch handled with lockout off, or with lockout on.
// A failure leaves it through textio::fail. `phone_form`: how the drop file's phone is taken
// (door/phone_form.h).
void run(textio::Run& run, PhoneForm phone_form = PhoneForm::as_written);

// What a run has found out so far, filled in step by step, so that a run a failure stopped
// still tells how far it got: twincatch-check runs the door this way over a node's files.
struct RunOutcome {
  std::optional<Configuration> configuration;
  std::optional<Caller> caller;
  std::optional<bool> caught;  // set once the register scan has decided
};

// The run on the configuration at `configuration_path`; `drop_file_path`, when given, is read
// in place of the configuration's entry 1.
void run_on(textio::Run& run, std::string_view configuration_path,
            const std::optional<std::string>& drop_file_path, RunOutcome& outcome,
            PhoneForm phone_form = PhoneForm::as_written);

}  // namespace door
