// Which failure the host's refusals (DOS error numbers) give the channels.

#include "textio/dos_errors.h"

#include <gtest/gtest.h>

#include "textio/failure.h"

namespace textio {
namespace {

// Two answers are checked for each refusal: the failure that stops the run, or 0, and the DOS code
// the open procedure then goes by. Sharing and lock violations are reported as access denied; the
// other codes pass through unchanged, even where the run stops.
TEST(DosErrorsTest, OpenRefusals) {
  const struct {
    host::Error error;
    int stops_the_run;  // 0: the open procedure decides by the DOS code
    int dos_code;
  } cases[] = {
      {host::kFileNotFound, 0, host::kFileNotFound},
      {host::kPathNotFound, 0, host::kPathNotFound},
      {host::kNoHandleLeft, 0, host::kNoHandleLeft},
      {host::kAccessDenied, 0, host::kAccessDenied},
      {host::kSharingViolation, 0, host::kAccessDenied},
      {host::kLockViolation, 0, host::kAccessDenied},
      {host::kGeneralFailure, 0, host::kGeneralFailure},
      {host::kDiskFull, 0, host::kDiskFull},
      {host::kInvalidFunction, 0, host::kInvalidFunction},
      {host::kNameTooLong, kBadFileName, host::kNameTooLong},
      {host::kWriteProtected, kPermissionDenied, host::kWriteProtected},
      {host::kUnknownUnit, kDeviceUnavailable, host::kUnknownUnit},
      {host::kNotReady, kDiskNotReady, host::kNotReady},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure_for_open_refusal(c.error), c.stops_the_run) << c.error;
    EXPECT_EQ(dos_code_of(c.error), c.dos_code) << c.error;
  }
  // A full disk does not stop the run in the table above; here it counts, together with
  // kCannotMake, as having no room for a new file.
  EXPECT_TRUE(is_no_room_to_create(host::kDiskFull));
  EXPECT_TRUE(is_no_room_to_create(host::kCannotMake));
  EXPECT_FALSE(is_no_room_to_create(host::kAccessDenied));
}

// host::kDiskFull and the plain kDiskFull are different constants: the first is the host's error
// number, the second the failure it becomes.
TEST(DosErrorsTest, TransferRefusals) {
  const struct {
    host::Error error;
    int disk;
  } cases[] = {
      {host::kDiskFull, kDiskFull},
      {host::kHandleDiskFull, kDiskFull},
      {host::kWriteProtected, kPermissionDenied},
      {host::kLockViolation, kPermissionDenied},
      {host::kGeneralFailure, kDeviceIoError},
      {host::kNotReady, kDiskNotReady},
      {host::kUnknownUnit, kDeviceUnavailable},
      {host::kAccessDenied, kPathFileAccessError},
      {host::kInvalidFunction, kPathFileAccessError},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure_for_transfer_refusal(c.error, false), c.disk) << c.error;
    // With true as the second argument the error number makes no difference: each row gives
    // kDeviceIoError, even a full disk.
    EXPECT_EQ(failure_for_transfer_refusal(c.error, true), kDeviceIoError) << c.error;
  }
  // Only the sharing and lock violations give permission denied here. Even kSuccess, which names
  // no refusal, must give the path and file access error.
  EXPECT_EQ(failure_for_access_denied(host::kSharingViolation), kPermissionDenied);
  EXPECT_EQ(failure_for_access_denied(host::kLockViolation), kPermissionDenied);
  EXPECT_EQ(failure_for_access_denied(host::kAccessDenied), kPathFileAccessError);
  EXPECT_EQ(failure_for_access_denied(host::kSuccess), kPathFileAccessError);
}

}  // namespace
}  // namespace textio
