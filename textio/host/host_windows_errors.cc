/*
 * Folds bad drive, share and folder names into one path error and casts other nonzero codes
 * unchanged.
 */
#include "textio/host/host_windows_errors.h"

#include <windows.h>

namespace textio::host {

Error error_from_windows(unsigned long error) {
  switch (error) {
    // Passed through, 0 would equal kSuccess and callers would take the failed call for a success.
    case ERROR_SUCCESS:
      return kInvalidFunction;  // refused without saying why
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
      return kPathNotFound;
    default:
      return static_cast<Error>(error);
  }
}

}  // namespace textio::host
