// How the host starts the door, as the board's own files show it: the host recipes put a
// twincatch-logon line beside the configurations when the host writes DOOR.SYS with LF alone.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/board.h"
#include "check/check_rules.h"
#include "check/report.h"
#include "textio/ascii_case.h"
#include "textio/name_place.h"

namespace door::check {

namespace {

// The recipe files that start the door: Synchronet's external-program installer, and the
// logon script the WWIV recipe (and Mystic's, without /DOS) runs.
constexpr std::string_view kRecipeFiles[] = {"install-xtrn.ini", "logon"};
// A longer file is searched only in its first 1,048,576 bytes.
constexpr std::size_t kRecipeLimit = 1 << 20;

// A view into `path`, which must outlive it. The colon counts as a separator, so "C:NODE.CFG"
// gives "NODE.CFG".
std::string_view last_name(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// Views into `bytes`, without their line ends. An LF at the very end starts no further line:
// "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> lines_in(std::string_view bytes) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

// Nullopt means the file could not be opened, a read failed or it is no disk file; an empty file
// gives an empty string.
std::optional<std::string> host_file_bytes(textio::host::Host& host, const std::string& path,
                                           std::size_t limit) {
  textio::host::OpenFile file;
  if (host.open_file(path, textio::host::FileAccess::read_only, textio::host::Sharing::deny_none,
                     &file) != textio::host::kSuccess) {
    return std::nullopt;
  }
  std::string bytes;
  bool read = !file.character_device && !file.other_kind;
  char block[4096];
  while (read && bytes.size() < limit) {
    std::size_t got = 0;
    if (host.read_file(file.handle, block, sizeof block, &got) != textio::host::kSuccess) {
      read = false;
    } else if (got == 0) {
      break;
    } else {
      bytes.append(block, got);
    }
  }
  host.close_file(file.handle);
  if (!read) return std::nullopt;
  // Whole blocks are appended, so the last may overshoot: with a limit of 5000, two full reads
  // hold 8192 bytes, cut here to 5000.
  if (bytes.size() > limit) bytes.resize(limit);
  return bytes;
}

// Searches the folder's listing, since a host may tell letter case apart when opening. With
// several matching spellings, the first listed is taken.
std::optional<std::string> entry_in_any_case(textio::host::Host& host, const std::string& folder,
                                             std::string_view name) {
  std::vector<std::string> names;
  if (host.list_folder(folder, &names) != textio::host::kSuccess) return std::nullopt;
  for (const std::string& entry : names) {
    if (textio::same_but_ascii_case(entry, name)) return host.path_in(folder, entry);
  }
  return std::nullopt;
}

// Looks in the folder where the node's configuration really lies. The first line that yields a
// copy wins, in the order of kRecipeFiles; a recipe that is absent or unreadable is passed over
// for the next.
std::optional<LogonCopy> logon_copy_of(textio::Run& run, const Node& node) {
  textio::host::Host& host = run.host();
  std::optional<textio::NamePlace> configuration;
  if (failure_of([&] { configuration = textio::locate_name(run, node.name); }) || !configuration ||
      configuration->lookup != textio::Lookup::found) {
    return std::nullopt;
  }
  const std::string folder = host.folder_of_path(configuration->host_path);
  const std::string_view name = last_name(configuration->host_path);
  for (const std::string_view recipe : kRecipeFiles) {
    const std::optional<std::string> path = entry_in_any_case(host, folder, recipe);
    if (!path) continue;
    const std::optional<std::string> bytes = host_file_bytes(host, *path, kRecipeLimit);
    if (!bytes) continue;
    for (const std::string_view line : lines_in(*bytes)) {
      if (std::optional<std::string> copy = logon_copy_in_line(line, name)) {
        return LogonCopy{std::string(last_name(*path)), std::move(*copy)};
      }
    }
  }
  return std::nullopt;
}

// Compares the paths as text, with slashes made alike on local copies: "C:\BBS\DOOR.SYS" equals
// "c:/bbs/door.sys", but a relative and a full path to one file do not match.
bool reads_logon_copy(const Node& node) {
  if (!node.logon || !node.outcome.configuration) return false;
  std::string entry = node.outcome.configuration->drop_file_path;
  std::string copy = node.logon->copy;
  for (std::string* path : {&entry, &copy}) {
    for (char& c : *path) {
      if (c == '\\') c = '/';
    }
  }
  return textio::same_but_ascii_case(entry, copy);
}

// Ends each line with exactly one CR LF, also a last line that had no end: "a\nb" becomes
// "a\r\nb\r\n". Lines already ended by CR LF stay as they are, and empty input stays empty.
std::string as_logon_copies(std::string_view bytes) {
  std::string copy;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    copy += line;
    copy += "\r\n";
    start = end + 1;
  }
  return copy;
}

}  // namespace door::check
