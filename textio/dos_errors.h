#pragma once
// How the host's refusals (errno values) read as the DOS codes and failures of the channels.
// Pure.

namespace textio {

// DOS error codes of a refused open or create.
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosNoHandleLeft = 4;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosGeneralFailure = 31;

// DOS extended errors that the open procedure tells apart.
inline constexpr int kExtendedNone = 0;
inline constexpr int kExtendedSharingViolation = 32;
inline constexpr int kExtendedLockViolation = 33;
inline constexpr int kExtendedNoDirectoryEntry = 82;

// The DOS code with which the host's refusal to open or create reads.
int dos_code_for_open_error(int error);

// A refusal to open that stops the run outright instead of taking a DOS code (too long a
// name 64, read-only file system 70, no such device 68), or 0.
int failure_for_open_error(int error);

// The failure of a refused read, write, cut or close; `device` for character-device channels.
int failure_for_transfer_error(int error, bool device);

// The extended-error rule: a sharing or lock violation is 70, anything else 75.
int failure_for_access_denied(int extended_error);

}  // namespace textio
