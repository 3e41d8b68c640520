#pragma once
// The one place where errno values become the host layer's DOS error numbers (POSIX only).

#include "textio/host/host.h"

namespace textio::host {

Error error_from_errno(int error);

}  // namespace textio::host
