/*
 * Plain mappings from a refusal of the host to the failure number or DOS code it stands for;
 * nothing is raised or remembered here, so the caller must act on the result.
 */
#include "textio/dos_errors.h"

#include "textio/failure.h"

namespace textio {

int failure_for_open_refusal(host::Error error) {
  switch (error) {
    case host::kNameTooLong:
      return kBadFileName;
    case host::kWriteProtected:
      return kPermissionDenied;
    case host::kUnknownUnit:
      return kDeviceUnavailable;
    case host::kNotReady:
      return kDiskNotReady;
    default:
      // 0 is no failure number: locate_on_host tests for it and then returns a path-not-found
      // location instead of failing.
      return 0;
  }
}

int dos_code_of(host::Error error) {
  switch (error) {
    // The two become indistinguishable here, so failure_for_access_denied needs the extended error
    // itself to tell 70 from 75.
    case host::kSharingViolation:
    case host::kLockViolation:
      return host::kAccessDenied;
    default:
      return error;
  }
}

bool is_no_room_to_create(host::Error error) {
  return error == host::kCannotMake || error == host::kDiskFull || error == host::kHandleDiskFull;
}

int failure_for_transfer_refusal(host::Error error, bool device) {
  // Comes before the switch because a character device gives 57 whatever the error.
  if (device) return kDeviceIoError;
  switch (error) {
    case host::kDiskFull:
    case host::kHandleDiskFull:
      return kDiskFull;
    case host::kWriteProtected:
    case host::kSharingViolation:
    case host::kLockViolation:
      return kPermissionDenied;
    case host::kUnknownUnit:
      return kDeviceUnavailable;
    case host::kNotReady:
      return kDiskNotReady;
    case host::kGeneralFailure:
      return kDeviceIoError;
    default:
      return kPathFileAccessError;
  }
}

int failure_for_access_denied(host::Error extended_error) {
  return extended_error == host::kSharingViolation || extended_error == host::kLockViolation
             ? kPermissionDenied
             : kPathFileAccessError;
}

}  // namespace textio
