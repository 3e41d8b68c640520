// Name resolution over arbitrary names. The first byte picks the working directory (or none);
// the rest is the name. A name either fails with 52 (exactly when it is empty), 64 or 68, or
// resolves to a DOS path of at most 129 characters whose own components are 8.3 names with no
// forbidden character, each its own 8.3 form.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "textio/failure.h"
#include "textio/name_resolution.h"

namespace {

// Aborting makes the fuzzer report the input as a crash and keep it.
[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}
void check(bool holds, const char* what) {
  if (!holds) broken(what);
}

// Takes an unsigned char so that bytes from 128 up do not turn negative and fall under 32. The dot
// is not listed, because check_dos_component counts dots itself.
bool forbidden(unsigned char c) {
  return c < 32 ||
         std::string_view("*?\"+,:;<=>[]|/\\").find(static_cast<char>(c)) != std::string_view::npos;
}

void check_dos_component(const textio::PathComponent& component) {
  const std::string& dos = component.dos;
  check(!dos.empty(), "an empty component");
  const std::size_t dot = dos.find('.');
  // Without a dot the whole component is the name part; a leading dot makes it 0 long and fails.
  const std::size_t name = dot == std::string::npos ? dos.size() : dot;
  check(name >= 1 && name <= 8, "a name part of more than eight characters");
  if (dot != std::string::npos) {
    const std::size_t extension = dos.size() - dot - 1;
    check(extension >= 1 && extension <= 3, "an extension of more than three characters");
    // The length test alone would pass "A.B.C": dot is 1, so the extension counts 5 - 1 - 1 = 3
    // characters.
    check(dos.find('.', dot + 1) == std::string::npos, "a second dot");
  }
  for (char c : dos) {
    check(!forbidden(static_cast<unsigned char>(c)), "a forbidden character");
    check(c < 'a' || c > 'z', "a lower-case letter");
  }
  // Only lengths are compared, so a change of letter case passes but a dropped character does not.
  check(component.written.size() == dos.size(), "the written form is not the 8.3 form");
  // Shortening must be stable: a second pass has to succeed and change nothing.
  const std::optional<textio::PathComponent> again = textio::shorten_component(dos);
  check(again && again->dos == dos, "an 8.3 form that is not its own 8.3 form");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  textio::DriveState drives;
  switch (bytes[0] % 4) {
    case 0:
      drives.current_folder = {{"bbs", "door"}};
      break;
    case 1:
      // An engaged but empty list of folders, unlike case 3, which leaves the state as
      // constructed.
      drives.current_folder.emplace();  // the root
      break;
    case 2:
      drives.current_folder = {
          {"srv", "a-rather-long-directory-name", "with several parts", "node1"}};
      break;
    case 3:
      break;  // the drive's current folder cannot be had
  }
  // One input byte leaves an empty name, which is how the 52 case is reached.
  const std::string_view name(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  textio::ResolvedName resolved;
  // Only Failure is caught; any other exception escapes and ends the run as a crash.
  try {
    resolved = textio::resolve_name(name, drives);
  } catch (const textio::Failure& failure) {
    // Comparing the two truths tests both directions at once: 52 implies an empty name, and an
    // empty name implies 52.
    check((failure.number == textio::kBadFileNameOrNumber) == name.empty(),
          "52 for a name that is not empty, or an empty name without it");
    check(failure.number == textio::kBadFileNameOrNumber ||
              failure.number == textio::kBadFileName ||
              failure.number == textio::kDeviceUnavailable,
          "a failure other than 52, 64 or 68");
    return 0;
  }
  check(!name.empty(), "an empty name resolved");
  check(resolved.dos_path.size() <= textio::kMaxResolvedPath, "a path over 129 characters");
  // Rebuilds the path from its parts. The drive prefix already ends in a backslash, so separators
  // go only between components: drive C with BBS and DOOR gives C:\BBS\DOOR, and no components
  // gives C:\.
  std::string path = std::string(1, resolved.drive) + ":\\";
  for (std::size_t i = 0; i < resolved.components.size(); ++i) {
    const textio::PathComponent& component = resolved.components[i];
    if (i > 0) path += '\\';
    path += component.dos;
    // Folders taken from the current directory are exempt, as they need not be 8.3 names.
    if (!component.from_current_directory) check_dos_component(component);
  }
  check(path == resolved.dos_path, "the DOS path is not its components");
  return 0;
}
