#include "textio/dos_errors.h"

#include <cerrno>

#include "textio/failure.h"

namespace textio {
int dos_code_for_open_error(int error) {
  switch (error) {
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosNoHandleLeft;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return kDosAccessDenied;
    default:
      return kDosGeneralFailure;
  }
}

int failure_for_open_error(int error) {
  switch (error) {
    case ENAMETOOLONG:
      return kBadFileName;
    case EROFS:
      return kPermissionDenied;  // as DOS gives a write-protected disk
    case ENXIO:
    case ENODEV:
      return kDeviceUnavailable;
    case ENOMEDIUM:
      return kDiskNotReady;
    default:
      return 0;
  }
}

int failure_for_transfer_error(int error, bool device) {
  if (device) return kDeviceIoError;
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EROFS:
      return kPermissionDenied;
    case EIO:
      return kDeviceIoError;
    case ENOMEDIUM:
      return kDiskNotReady;
    default:
      return kPathFileAccessError;
  }
}

int failure_for_access_denied(int extended_error) {
  return extended_error == kExtendedSharingViolation || extended_error == kExtendedLockViolation
             ? kPermissionDenied
             : kPathFileAccessError;
}

}  // namespace textio
