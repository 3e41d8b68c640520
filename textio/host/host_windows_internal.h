#pragma once
// Inside the Windows host only: what its files share. Handles as Windows sees them, the largest
// transfer one call makes, the refusal of the last call, and the door's bytes as UTF-16.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "textio/host/host.h"
#include "textio/host/host_system.h"
#include "textio/host/host_windows_errors.h"

namespace textio::host::windows {

inline HANDLE native(Handle handle) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle));
}
inline Handle ours(HANDLE handle) {
  return static_cast<Handle>(reinterpret_cast<std::intptr_t>(handle));
}

// ReadFile and WriteFile take a DWORD count: a larger transfer goes in pieces of this size.
inline constexpr DWORD kLargestTransfer = 1u << 30;

// The refusal of the Windows call that just failed, as the door reads it.
inline Error last_error() { return error_from_windows(::GetLastError()); }

// A name or text from the door as UTF-16: UTF-8 where the bytes are UTF-8 (as the Linux build
// reads the same configuration), otherwise each byte as its code page 437 character.
std::wstring wide_from_bytes(std::string_view bytes);

// Text from Windows (a folder entry, the command line) as UTF-8 bytes.
std::string bytes_from_wide(std::wstring_view wide);

}  // namespace textio::host::windows
