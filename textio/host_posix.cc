// Every system call of the door on POSIX hosts.

#include <dlfcn.h>

#include <cstdint>

#include "textio/host.h"

namespace textio::host {

// --- process ---------------------------------------------------------------------------

std::uint32_t code_offset(const void* address) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fbase == nullptr) return 0;
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) -
                                    reinterpret_cast<std::uintptr_t>(info.dli_fbase));
}

// --- files -----------------------------------------------------------------------------

// --- terminal and standard streams -----------------------------------------------------

// --- clock -----------------------------------------------------------------------------

}  // namespace textio::host
