#pragma once
// The commands a finding tells the sysop to run, for the system the checker was built for:
// Windows gets its own (cmd.exe, attrib, Notepad), never a POSIX tool.

#include <string>
#include <string_view>

namespace door::check {

enum class System { posix, windows };
#ifdef _WIN32
inline constexpr System kSystem = System::windows;
#else
inline constexpr System kSystem = System::posix;
#endif

// "touch numbers.dat" / "type nul >> numbers.dat": makes an empty file, never empties one.
std::string create_empty_file(std::string_view name);

}  // namespace door::check
