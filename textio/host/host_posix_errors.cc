/*
 * A single switch folds related errno values into one refusal number, so callers cannot tell which
 * errno occurred.
 */
#include "textio/host/host_posix_errors.h"

#include <cerrno>

namespace textio::host {

Error error_from_errno(int error) {
  switch (error) {
    // list_folder passes 0 here when readdir reached the end without an error.
    case 0:
      return kSuccess;
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kNoHandleLeft;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return kAccessDenied;
    case EROFS:
      return kWriteProtected;
    case ENXIO:
    case ENODEV:
      return kUnknownUnit;
#ifdef ENOMEDIUM
    case ENOMEDIUM:
      return kNotReady;
#endif
    case EIO:
      return kGeneralFailure;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case ENAMETOOLONG:
      return kNameTooLong;
    // An unlisted errno, such as EINVAL, still gives a nonzero result, hence a refusal.
    default:
      return kInvalidFunction;
  }
}

}  // namespace textio::host
