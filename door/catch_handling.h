#pragma once
// What the door does with a caller whose home phone is already in the register: log the
// attempt, rewrite the notice the host shows, and in lockout mode add the caller to the
// lockout list.

#include <string_view>

#include "door/configuration.h"
#include "door/drop_file.h"
#include "door/number_register.h"
#include "door/stamps.h"
#include "textio/run.h"

namespace door {

// `match` is where the register holds the caller's phone; `phone_as_written` the phone as the
// drop file gave it, which differs from caller.home_phone when a phone form rewrote it.
void handle_catch(textio::Run& run, const Configuration& configuration, const Caller& caller,
                  const Stamps& stamps, const RegisterMatch& match,
                  std::string_view phone_as_written);

}  // namespace door
