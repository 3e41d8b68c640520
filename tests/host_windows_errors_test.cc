// How the Windows host's GetLastError values read as the host layer's DOS error numbers.

#include "textio/host/host_windows_errors.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace textio::host {
namespace {

// Each row's Windows code goes through error_from_windows and must come out as the DOS number
// beside it. Several codes may fold into one number, as the five that give kPathNotFound do, while
// ERROR_HANDLE_DISK_FULL and ERROR_DISK_FULL stay apart. ERROR_SUCCESS must still come out as an
// error, or a failed call would pass for a good one.
TEST(HostWindowsErrorsTest, GetLastErrorValues) {
  const struct {
    DWORD error;
    Error dos;
  } cases[] = {
      {ERROR_SUCCESS, kInvalidFunction},  // a call that failed without saying why
      {ERROR_FILE_NOT_FOUND, kFileNotFound},
      {ERROR_PATH_NOT_FOUND, kPathNotFound},
      {ERROR_INVALID_DRIVE, kPathNotFound},
      {ERROR_BAD_NETPATH, kPathNotFound},
      {ERROR_BAD_NET_NAME, kPathNotFound},
      {ERROR_DIRECTORY, kPathNotFound},
      {ERROR_TOO_MANY_OPEN_FILES, kNoHandleLeft},
      {ERROR_ACCESS_DENIED, kAccessDenied},
      {ERROR_WRITE_PROTECT, kWriteProtected},
      {ERROR_BAD_UNIT, kUnknownUnit},
      {ERROR_NOT_READY, kNotReady},
      {ERROR_GEN_FAILURE, kGeneralFailure},
      {ERROR_SHARING_VIOLATION, kSharingViolation},
      {ERROR_LOCK_VIOLATION, kLockViolation},
      {ERROR_HANDLE_DISK_FULL, kHandleDiskFull},
      {ERROR_CANNOT_MAKE, kCannotMake},
      {ERROR_DISK_FULL, kDiskFull},
      {ERROR_FILENAME_EXCED_RANGE, kNameTooLong},
      {ERROR_INVALID_FUNCTION, kInvalidFunction},
  };
  // A wrong row does not stop the loop, and the printed code tells which row it was.
  for (const auto& c : cases) EXPECT_EQ(error_from_windows(c.error), c.dos) << c.error;
}

}  // namespace
}  // namespace textio::host
