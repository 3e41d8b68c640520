#pragma once
// Inside the Windows host only: the door's bytes and Windows' UTF-16.

#include <string>
#include <string_view>

namespace textio::host::windows {

// A name or text from the door as UTF-16: UTF-8 where the bytes are UTF-8 (as the Linux build
// reads the same configuration), otherwise each byte as its code page 437 character.
std::wstring wide_from_bytes(std::string_view bytes);

// Text from Windows (a folder entry, the command line) as UTF-8 bytes.
std::string bytes_from_wide(std::wstring_view wide);

}  // namespace textio::host::windows
