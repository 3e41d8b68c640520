// The door's bytes and Windows' UTF-16 (textio/host/host_windows_internal.h).

#include <windows.h>

#include <cstdint>

#include "textio/cp437.h"
#include "textio/host/host_windows_internal.h"

namespace textio::host::windows {

std::wstring wide_from_bytes(std::string_view bytes) {
  // Nothing to convert, and both Windows conversion calls refuse a length of zero.
  if (bytes.empty()) return {};
  const int length = static_cast<int>(bytes.size());
  // A null buffer only asks for the size. The flag makes one malformed sequence fail the whole
  // text, so the two readings never mix: C3 A9 gives one unit here, a lone 82 gives 0 and goes to
  // the loop below.
  const int needed =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
  if (needed > 0) {
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), length, wide.data(), needed);
    return wide;
  }
  // Not UTF-8: bytes as a DOS program had them, code page 437.
  std::wstring wide;
  for (const char byte : bytes) {
    const std::string_view glyph = cp437_utf8(static_cast<std::uint8_t>(byte));
    // One unit is enough, since every code page 437 character lies below U+10000.
    wchar_t unit = 0;
    ::MultiByteToWideChar(CP_UTF8, 0, glyph.data(), static_cast<int>(glyph.size()), &unit, 1);
    // Bytes below 0x80 keep their value, so controls such as ESC and LF stay controls.
    wide += static_cast<unsigned char>(byte) < 0x80 ? static_cast<wchar_t>(byte) : unit;
  }
  return wide;
}

std::string bytes_from_wide(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  const int needed =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(needed > 0 ? needed : 0), '\0');
  if (needed > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, bytes.data(), needed, nullptr, nullptr);
  }
  return bytes;
}

}  // namespace textio::host::windows
