// How the POSIX host's errno values read as the host layer's DOS error numbers.

#include "textio/host/host_posix_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace textio::host {
namespace {

TEST(HostPosixErrorsTest, ErrnoValues) {
  const struct {
    int error;
    Error dos;
  } cases[] = {
      {0, kSuccess},
      {ENOENT, kFileNotFound},
      {ENOTDIR, kPathNotFound},
      {ELOOP, kPathNotFound},
      {EMFILE, kNoHandleLeft},
      {ENFILE, kNoHandleLeft},
      {EACCES, kAccessDenied},
      {EPERM, kAccessDenied},
      {EISDIR, kAccessDenied},
      {ETXTBSY, kAccessDenied},
      {EROFS, kWriteProtected},
      {ENXIO, kUnknownUnit},
      {ENODEV, kUnknownUnit},
      {ENOMEDIUM, kNotReady},
      {EIO, kGeneralFailure},
      {ENOSPC, kDiskFull},
      {EDQUOT, kDiskFull},
      {EFBIG, kDiskFull},
      {ENAMETOOLONG, kNameTooLong},
      {EINVAL, kInvalidFunction},
      {EBADF, kInvalidFunction},
      {EAGAIN, kInvalidFunction},  // only a refused lock is a sharing violation
  };
  for (const auto& c : cases) EXPECT_EQ(error_from_errno(c.error), c.dos) << c.error;
}

}  // namespace
}  // namespace textio::host
