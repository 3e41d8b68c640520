#pragma once
// Where a name given to an open leads, as the open itself finds it: the open's first step, which
// the board checker takes to reach the same place.

#include <string>
#include <string_view>

#include "textio/dos_view.h"
#include "textio/failure.h"
#include "textio/name_resolution.h"
#include "textio/run.h"

namespace textio {

// Where the name leads (HostLocation), with the name as DOS resolved it and the context a
// failure on it names.
struct NamePlace : HostLocation {
  ResolvedName name;
  FailureContext about;  // what a failure on this name says of it
};

// Resolves and looks `name` up: open_channel's own first step, with `step` for the failure
// context of what is done with it; fails as an open does (52, 64, 68), about that context.
NamePlace locate_name(Run& run, std::string_view name, std::string step = {});

}  // namespace textio
