#pragma once
// The host's system calls, behind plain functions. Their only implementation on this host is
// textio/host_posix.cc; nothing else in the door calls the operating system.

#include <cstdint>

namespace textio::host {

// --- process ---------------------------------------------------------------------------

// Offset of a code address from the program's load base (what addr2line reads).
std::uint32_t code_offset(const void* address);

// --- files -----------------------------------------------------------------------------

// --- terminal and standard streams -----------------------------------------------------

// --- clock -----------------------------------------------------------------------------

}  // namespace textio::host
