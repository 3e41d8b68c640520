/*
 * Turns a name as given into a full DOS path: device names are refused, the drive is settled, a
 * relative name starts from the current folder, and each part is shortened to eight characters and
 * three. The upper-case form and the form as typed are built side by side. A name that breaks a
 * rule ends in fail with the caller's context.
 */
#include "textio/name_resolution.h"

#include <array>

#include "textio/ascii_case.h"
#include "textio/failure.h"

namespace textio {
namespace {

constexpr std::size_t kNameLength = 8;
constexpr std::size_t kExtensionLength = 3;
constexpr std::size_t kDevicePrefixLength = 4;  // "LPT1" in "LPT1:"

// Built-in devices that the name asks for with a colon after four characters.
constexpr std::array<std::string_view, 9> kBuiltInDevices = {"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                                             "LPT1", "LPT2", "LPT3", "PIPE"};

bool has_drive_letter(std::string_view name) { return name.size() >= 2 && name[1] == ':'; }

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_forbidden(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b < 32) return true;
  switch (c) {
    case '*':
    case '?':
    case '"':
    case '+':
    case ',':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '|':
      return true;
    default:
      return false;
  }
}

bool asks_for_built_in_device(std::string_view name) {
  // The size test guards the index and needs a fifth character: "LPT1:" matches in either case,
  // while "LPT1" alone is an ordinary file name.
  if (name.size() <= kDevicePrefixLength || name[kDevicePrefixLength] != ':') return false;
  std::string prefix;
  for (std::size_t i = 0; i < kDevicePrefixLength; ++i) prefix += ascii_upper(name[i]);
  for (std::string_view device : kBuiltInDevices) {
    if (prefix == device) return true;
  }
  return false;
}

// DOS keeps names blank-padded, so trailing blanks of either part carry no meaning.
void drop_trailing_blanks(std::string& dos, std::string& written, std::size_t keep) {
  // Both strings grew by one character at a time together, so popping them in step keeps their
  // lengths equal.
  while (dos.size() > keep && dos.back() == ' ') {
    dos.pop_back();
    written.pop_back();
  }
}

}  // namespace

// Gives nullopt for a part that cannot be a DOS name; the caller turns that into a failure. The
// "." and ".." parts must be handled before this, as a leading dot is refused.
std::optional<PathComponent> shorten_component(std::string_view component) {
  if (component.empty() || component.front() == '.') return std::nullopt;
  std::string name_dos, name_written, ext_dos, ext_written;
  bool in_extension = false;
  for (char c : component) {
    if (is_forbidden(c)) return std::nullopt;
    if (c == '.') {
      if (in_extension) return std::nullopt;  // a second dot
      in_extension = true;
      continue;
    }
    // Without a dot the extension starts by itself: "longfilename" gives LONGFILE and NAM, and the
    // last "e" is dropped. A dot met after that counts as the second and is refused.
    if (!in_extension && name_dos.size() == kNameLength) in_extension = true;  // ninth character
    if (in_extension) {
      if (ext_dos.size() < kExtensionLength) {
        ext_dos += ascii_upper(c);
        ext_written += c;
      }
    } else {
      name_dos += ascii_upper(c);
      name_written += c;
    }
  }
  drop_trailing_blanks(name_dos, name_written, 0);
  drop_trailing_blanks(ext_dos, ext_written, 0);
  // Tested after the blanks are dropped, so a name of blanks alone is refused too.
  if (name_dos.empty()) return std::nullopt;
  PathComponent result{name_dos, name_written, std::string(component), false};
  if (!ext_dos.empty()) {
    result.dos += '.' + ext_dos;
    result.written += '.' + ext_written;
  }
  return result;
}

char drive_named(std::string_view name, char current_drive) {
  return has_drive_letter(name) ? ascii_upper(name[0]) : current_drive;
}

ResolvedName resolve_name(std::string_view name, const DriveState& drives,
                          const FailureContext* about) {
  ResolvedName resolved = resolve_name_of_any_length(name, drives, about);
  // The limit applies to the finished path, so parts undone by ".." and characters cut by
  // shortening do not count, while the current folder does.
  if (resolved.dos_path.size() > kMaxResolvedPath) fail(kBadFileName, about);
  return resolved;
}

ResolvedName resolve_name_of_any_length(std::string_view name, const DriveState& drives,
                                        const FailureContext* about) {
  if (name.empty()) fail(kBadFileNameOrNumber, about);
  // Must precede the parsing below, where the colon would be a forbidden character and give
  // kBadFileName instead.
  if (asks_for_built_in_device(name)) fail(kDeviceUnavailable, about);

  ResolvedName resolved;
  resolved.drive = drive_named(name, drives.current_drive);
  if (has_drive_letter(name)) name.remove_prefix(2);

  if (name.empty() || !is_separator(name.front())) {
    // The folder belongs to folder_drive only, so the caller must have set that from this same
    // name. A name that starts with a separator needs no folder and skips this test.
    if (resolved.drive != drives.folder_drive || !drives.current_folder) {
      fail(kDeviceUnavailable, about);
    }
    for (const std::string& part : *drives.current_folder) {
      // Folder parts are taken as they stand, with no shortening or character check.
      resolved.components.push_back({part, part, part, true});
    }
  }

  std::size_t start = 0;
  while (start < name.size()) {
    std::size_t end = start;
    while (end < name.size() && !is_separator(name[end])) ++end;
    const std::string_view raw = name.substr(start, end - start);
    // After the last part this is one past the size, which the loop's "<" test still ends on.
    start = end + 1;
    if (raw.empty() || raw == ".") continue;  // "\\" and "." name the same directory
    if (raw == "..") {
      // There is nothing above the root, so ".." fails there. It can also remove parts of the
      // current folder, not just those of the name.
      if (resolved.components.empty()) fail(kBadFileName, about);
      resolved.components.pop_back();
      continue;
    }
    std::optional<PathComponent> component = shorten_component(raw);
    if (!component) fail(kBadFileName, about);
    resolved.components.push_back(std::move(*component));
  }

  // With drive C, folder GAMES and the name "..\data\longfilename", the parts left are DATA and
  // LONGFILE.NAM, giving "C:\DATA\LONGFILE.NAM". With no parts the result is the root, "C:\",
  // which keeps its separator.
  resolved.dos_path = std::string(1, resolved.drive) + ":\\";
  for (std::size_t i = 0; i < resolved.components.size(); ++i) {
    if (i > 0) resolved.dos_path += '\\';
    resolved.dos_path += resolved.components[i].dos;
  }
  return resolved;
}

}  // namespace textio
