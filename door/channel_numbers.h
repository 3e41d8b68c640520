#pragma once
// The channel of each file the door opens: one fixed number per file role.

namespace door {

inline constexpr int kConfigurationChannel = 1;   // configuration file, reading, shared
inline constexpr int kDropFileChannel = 2;        // DOOR.SYS, reading
inline constexpr int kRegisterReadChannel = 3;    // NUMBERS.DAT, the scan
inline constexpr int kCaughtLogChannel = 4;       // CAUGHT.LOG, appending
inline constexpr int kNoticeFileChannel = 5;      // notice file, writing
inline constexpr int kLockoutListChannel = 6;     // lockout list, appending
inline constexpr int kRegisterAppendChannel = 7;  // NUMBERS.DAT, the new-user record

}  // namespace door
