// How the host's refusals read as DOS codes and failures.

#include "textio/dos_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "textio/failure.h"

namespace textio {
namespace {

TEST(DosErrorsTest, OpenRefusals) {
  const struct {
    int error;
    int dos_code;
  } cases[] = {
      {ENOENT, kDosFileNotFound}, {ENOTDIR, kDosPathNotFound},  {EACCES, kDosAccessDenied},
      {EPERM, kDosAccessDenied},  {EISDIR, kDosAccessDenied},   {EMFILE, kDosNoHandleLeft},
      {ENFILE, kDosNoHandleLeft}, {EINVAL, kDosGeneralFailure},
  };
  for (const auto& c : cases) EXPECT_EQ(dos_code_for_open_error(c.error), c.dos_code) << c.error;
  EXPECT_EQ(failure_for_open_error(ENAMETOOLONG), kBadFileName);
  EXPECT_EQ(failure_for_open_error(EROFS), kPermissionDenied);
  EXPECT_EQ(failure_for_open_error(ENXIO), kDeviceUnavailable);
  EXPECT_EQ(failure_for_open_error(EACCES), 0);  // takes the open procedure's road
}

TEST(DosErrorsTest, TransferRefusals) {
  const struct {
    int error;
    int disk;
  } cases[] = {
      {ENOSPC, kDiskFull},           {EDQUOT, kDiskFull},   {EFBIG, kDiskFull},
      {EROFS, kPermissionDenied},    {EIO, kDeviceIoError}, {ENOMEDIUM, kDiskNotReady},
      {EBADF, kPathFileAccessError},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure_for_transfer_error(c.error, false), c.disk) << c.error;
    EXPECT_EQ(failure_for_transfer_error(c.error, true), kDeviceIoError) << c.error;
  }
  EXPECT_EQ(failure_for_access_denied(kExtendedSharingViolation), kPermissionDenied);
  EXPECT_EQ(failure_for_access_denied(kExtendedLockViolation), kPermissionDenied);
  EXPECT_EQ(failure_for_access_denied(kExtendedNone), kPathFileAccessError);
}

}  // namespace
}  // namespace textio
