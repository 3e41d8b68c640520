#pragma once
// The one place where Windows' error numbers become the host layer's DOS error numbers (Windows
// only). Windows' numbers for the door's refusals are DOS's own (2, 3, 5, 32, 33, 112...) and
// pass through; the few that Windows spells its own way read as DOS's.

#include "textio/host/host.h"

namespace textio::host {

// `error`: a GetLastError value (a DWORD).
Error error_from_windows(unsigned long error);

}  // namespace textio::host
