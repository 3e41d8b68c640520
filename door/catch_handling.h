#pragma once
// What the door does with a caller whose home phone is already in the register: log the
// attempt, rewrite the notice the host shows, and in lockout mode add the caller to the
// lockout list.

#include "door/configuration.h"
#include "door/drop_file.h"
#include "door/stamps.h"

namespace door {

void handle_catch(const Configuration& configuration, const Caller& caller, const Stamps& stamps);

}  // namespace door
