#include "check/check.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "check/check_rules.h"
#include "check/file_lines.h"
#include "check/register_pass.h"
#include "check/report.h"
#include "door/configuration.h"
#include "door/drop_file.h"
#include "door/facts.h"
#include "door/name_patterns.h"
#include "textio/channels.h"
#include "textio/command_line.h"
#include "textio/dos_view.h"
#include "textio/failure.h"
#include "textio/host/host.h"
#include "textio/name_resolution.h"

namespace door::check {

namespace {

constexpr std::string_view kUnix2dos = "convert it to CR LF line ends (unix2dos ";

// How many lines the door reads in a file and how many LFs they hold (line ends of LF alone),
// counted into `counted` as far as the file can be read.
struct LineEnds {
  long lines = 0;
  long feeds = 0;
};
void count_line_ends(std::string_view name, LineEnds& counted) {
  std::uint64_t at = 1;
  each_line(name, at, [&counted](std::string_view, long feeds) {
    ++counted.lines;
    counted.feeds += feeds;
  });
}

// The parts of a line that a host splitting at LF reads as lines; a last LF ends the last.
std::vector<std::string_view> parts_at_line_feeds(std::string_view line) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start < line.size()) {
    const std::size_t end = line.find('\n', start);
    if (end == std::string_view::npos) {
      parts.push_back(line.substr(start));
      return parts;
    }
    parts.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  if (parts.empty()) parts.push_back(line);
  return parts;
}

// --- where a name leads ----------------------------------------------------------------

struct Place {
  textio::ResolvedName name;
  textio::HostLocation host;
  bool exists() const { return host.dos_error == 0; }
  // The host's path where the name was found or would be created.
  std::string shown() const { return printable(host.host_path); }
};

// Resolves and looks `name` up as an open does; a name that leads nowhere is a finding.
std::optional<Place> place_of(std::string_view name, const std::string& where,
                              std::string_view role, Report& report) {
  // The drives as an open sees them.
  textio::DriveState drives;
  drives.current_drive = textio::host::current_drive();
  drives.folder_drive = textio::drive_named(name, drives.current_drive);
  drives.current_folder = textio::host::current_folder(drives.folder_drive);
  Place place;
  try {
    place.name = textio::resolve_name(name, drives);
    place.host = textio::locate_on_host(place.name);
  } catch (const textio::Failure& failure) {
    report.add(where, std::string(role) + " is not a usable name: " + stops_with(failure.number),
               action_for_failure(failure.number));
    return std::nullopt;
  }
  if (place.host.dos_error == textio::host::kPathNotFound) {
    report.add(where,
               std::string(role) + " lies in a folder that does not exist (" +
                   printable(place.name.dos_path) + "): the door stops with \"Path not found\"",
               std::string(action_for_failure(textio::kPathNotFound)));
    return std::nullopt;
  }
  if (place.host.dos_error == textio::host::kAccessDenied) {
    report.add(where,
               std::string(role) + " lies in a folder that cannot be read (" +
                   printable(place.name.dos_path) + ")",
               "give the user the door runs as the right to read the folders on its path");
    return std::nullopt;
  }
  return place;
}

// A file the door writes: it must take writing where it is, or be creatable where it is not.
void check_writable(const Place& place, const std::string& where, std::string_view role,
                    Report& report) {
  const std::string& path = place.host.host_path;
  const textio::host::Error refusal = textio::host::write_access(path);
  if (refusal == textio::host::kSuccess) return;
  // A write-protected medium is a failure of its own.
  const bool protected_medium = refusal == textio::host::kWriteProtected;
  const std::string stops =
      protected_medium ? "\"Permission denied\"" : "\"Path/File access error\"";
  if (place.exists()) {
    report.add(where,
               std::string(role) + " is " +
                   (protected_medium ? "on a read-only file system" : "read-only") + " (" +
                   printable(path) + "): the door stops with " + stops + " when it writes it",
               "make it writable for the user the door runs as (chmod u+w)");
    return;
  }
  report.add(where,
             std::string(role) + " does not exist and its folder is " +
                 (protected_medium ? "on a read-only file system" : "not writable") +
                 ", so the door cannot create " + printable(path) + ": it stops with " + stops,
             "make the folder writable for the user the door runs as, or create the file");
}

// --- the folder's own files ------------------------------------------------------------

void check_folder_files(Report& report) {
  const std::string register_where(kRegisterName);
  if (const std::optional<Place> place =
          place_of(kRegisterName, register_where, "the register", report)) {
    if (place->host.dos_error == textio::host::kFileNotFound) {
      report.add(register_where,
                 "the register does not exist in this folder: every run stops with \"File not "
                 "found\"",
                 "create an empty one here before the first call (touch numbers.dat)");
    } else {
      check_writable(*place, register_where, "the register", report);
      std::map<std::string, std::string> first_lines;
      check_register_lines(report, first_lines);
    }
  }
  const std::string log_where(kCaughtLogName);
  if (const std::optional<Place> place =
          place_of(kCaughtLogName, log_where, "the catch log", report)) {
    check_writable(*place, log_where, "the catch log", report);
  }
}

// --- one node's configuration ----------------------------------------------------------

struct Node {
  std::string label;
  std::optional<Place> drop_file;
  std::optional<Place> notice_file;
};

// Line ends and the number of entries; false when the file cannot be read at all.
bool check_configuration_file(const std::string& label, std::string_view name, Report& report) {
  LineEnds counted;
  try {
    count_line_ends(name, counted);
  } catch (const textio::Failure& failure) {
    if (failure.number != textio::kInputPastEndOfFile) {
      report.add(label, "the configuration cannot be read: " + stops_with(failure.number),
                 action_for_failure(failure.number));
      return false;
    }
  }
  if (const std::string problem = line_end_problem(counted.lines, counted.feeds);
      !problem.empty()) {
    report.add(label, "the configuration: " + problem, std::string(kUnix2dos) + label + ")");
  }

  int entries = 0;
  try {
    textio::open_channel(name, kCheckChannel, textio::Mode::reading, /*shared=*/true);
    CheckChannel guard;
    while (!textio::at_end_of_data(kCheckChannel)) {
      textio::read_field(kCheckChannel);
      ++entries;
    }
  } catch (const textio::Failure& failure) {
    if (failure.number != textio::kInputPastEndOfFile) {
      report.add(label, "the configuration cannot be read: " + stops_with(failure.number),
                 action_for_failure(failure.number));
      return false;
    }
  }
  if (entries < kConfigurationEntries) {
    report.add(label,
               "the configuration holds " + std::to_string(entries) +
                   (entries == 1 ? " entry" : " entries") +
                   ", not seven: the door stops with \"Input past end of file\"",
               "write seven entries, one per line (entries 4, 6 and 7 may be empty)");
    return false;
  }
  if (entries > kConfigurationEntries) {
    report.add(label,
               "the configuration holds " + std::to_string(entries) +
                   " entries, not seven: the door reads only the first seven, so a comma in a "
                   "path or an extra line may have moved an entry",
               "write seven entries, one per line; quote a path that holds a comma");
  }
  return true;
}

void check_drop_file(const std::string& label, const Configuration& configuration, Node& node,
                     Report& report) {
  const std::string& path = configuration.drop_file_path;
  const std::string where = label + ": " + printable(path);
  node.drop_file =
      place_of(path, path.empty() ? label + ": entry 1" : where, "the drop file (entry 1)", report);
  if (!node.drop_file || !node.drop_file->exists()) return;  // the host writes it for a call
  LineEnds counted;
  try {
    count_line_ends(path, counted);
  } catch (const textio::Failure& failure) {
    report.add(where, "the drop file cannot be read: " + stops_with(failure.number),
               action_for_failure(failure.number));
    return;
  }
  const long lines = counted.lines;
  if (const std::string problem = line_end_problem(lines, counted.feeds); !problem.empty()) {
    report.add(where, "the drop file: " + problem,
               "have the host write DOOR.SYS with CR LF line ends, or start the door through "
               "twincatch-logon, which converts it");
  }
  if (lines < kDropFileLines) {
    report.add(where,
               "the door reads " + std::to_string(lines) + (lines == 1 ? " line" : " lines") +
                   " from the drop file, not 52, and stops with \"Input past end of file\"",
               "have the host write the standard 52-line DOOR.SYS for this door");
    return;
  }
  if (lines > kDropFileLines) {
    report.add(where,
               "the drop file holds " + std::to_string(lines) +
                   " lines, not 52: the door reads the first 52 only",
               "check that the host writes the standard 52-line DOOR.SYS for this door");
  }
  try {
    const Caller caller = read_drop_file(path);
    if (const std::optional<std::string_view> reason = placeholder_reason(caller.home_phone)) {
      report.add(where + ":" + std::to_string(kHomePhoneLine),
                 "the home phone " + quoted(caller.home_phone) + " looks like a placeholder (it " +
                     std::string(*reason) +
                     "): after the first caller with it, every caller is caught",
                 "have the host record each caller's own phone; while it writes the same one "
                 "for everybody, the door cannot tell callers apart");
    }
  } catch (const textio::Failure& failure) {
    report.add(where, "the drop file cannot be read: " + stops_with(failure.number),
               action_for_failure(failure.number));
  }
}

void check_lockout_entries(const std::string& label, std::string_view path, Report& report) {
  const std::string file = label + ": " + printable(path) + ":";
  std::uint64_t at = 1;
  try {
    each_line(path, at, [&](std::string_view line, long) {
      const std::vector<std::string_view> parts = parts_at_line_feeds(line);
      for (std::size_t i = 0; i < parts.size(); ++i) {
        const NamePatterns patterns = name_patterns(parts[i]);
        if (!patterns.any()) continue;
        report.add_line(file + std::to_string(at + i),
                        "the entry " + quoted(parts[i]) + " " + describe(patterns) +
                            ": a host's name filter reads it as a pattern, not as one name",
                        "review it before the host reads the file; copy only plain names into the "
                        "host's filter");
      }
    });
  } catch (const textio::Failure& failure) {
    if (failure.number == textio::kInputPastEndOfFile) return;
    report.add(file + std::to_string(at),
               "the lockout list cannot be read: " + stops_with(failure.number),
               action_for_failure(failure.number));
  }
}

void check_node(const std::string& argument, std::vector<Node>& nodes,
                std::set<std::string>& lockout_lists, Report& report) {
  const std::string label = printable(argument);
  Node node{label, std::nullopt, std::nullopt};
  // The name as the door takes its command tail.
  const std::string name = textio::command_tail_from(argument);
  if (!check_configuration_file(label, name, report)) {
    nodes.push_back(std::move(node));
    return;
  }
  Configuration configuration;
  try {
    configuration = read_configuration(name);
  } catch (const textio::Failure& failure) {
    report.add(label, "the configuration cannot be read: " + stops_with(failure.number),
               action_for_failure(failure.number));
    nodes.push_back(std::move(node));
    return;
  }

  const std::string& flag = configuration.lockout_flag;
  if (!lockout_mode_on(configuration) && !flag.empty() && flag != "N" && flag != "n") {
    report.add(label,
               "the lockout flag (entry 5) " + quoted(flag) +
                   " leaves lockout mode off: only Y or y turns it on",
               "write Y to turn lockout mode on, or N to leave it off");
  }

  check_drop_file(label, configuration, node, report);

  const std::string& notice = configuration.notice_file_path;
  node.notice_file =
      place_of(notice, notice.empty() ? label + ": entry 2" : label + ": " + printable(notice),
               "the notice file (entry 2)", report);
  if (node.notice_file) {
    check_writable(*node.notice_file, label + ": " + printable(notice), "the notice file (entry 2)",
                   report);
  }

  const std::string& lockout = configuration.lockout_list_path;
  std::optional<Place> lockout_place;
  if (lockout_mode_on(configuration)) {
    lockout_place =
        place_of(lockout, lockout.empty() ? label + ": entry 3" : label + ": " + printable(lockout),
                 "the lockout list (entry 3)", report);
    if (lockout_place) {
      check_writable(*lockout_place, label + ": " + printable(lockout),
                     "the lockout list (entry 3)", report);
    }
  } else if (!lockout.empty()) {
    // Not written with lockout mode off, but a host may still read an old one.
    const FindingSink ignore = [](const Finding&) {};
    Report unused(ignore);
    lockout_place = place_of(lockout, label, "", unused);
  }
  if (lockout_place && lockout_place->exists() &&
      lockout_lists.insert(lockout_place->name.dos_path).second) {
    check_lockout_entries(label, lockout, report);
  }
  nodes.push_back(std::move(node));
}

bool same_file(const Place& a, const Place& b) {
  return a.name.dos_path == b.name.dos_path ||
         (a.exists() && b.exists() && a.host.host_path == b.host.host_path);
}

void check_sharing(const std::vector<Node>& nodes, Report& report) {
  for (std::size_t later = 1; later < nodes.size(); ++later) {
    for (std::size_t earlier = 0; earlier < later; ++earlier) {
      const Node& a = nodes[earlier];
      const Node& b = nodes[later];
      if (a.drop_file && b.drop_file && same_file(*a.drop_file, *b.drop_file)) {
        report.add(b.label,
                   "its drop file " + b.drop_file->shown() + " is also the drop file of " +
                       a.label + ": each node checks the other's callers",
                   "give each node its own drop-file path (one configuration per node)");
      }
      if (a.notice_file && b.notice_file && same_file(*a.notice_file, *b.notice_file)) {
        report.add(b.label,
                   "its notice file " + b.notice_file->shown() + " is also the notice file of " +
                       a.label + ": a catch on one node rewrites the notice the other shows",
                   "give each node its own notice-file path");
      }
    }
  }
}

}  // namespace

Tally check_board(const std::vector<std::string>& configuration_names, const FindingSink& sink) {
  Report report(sink);
  check_folder_files(report);
  std::vector<Node> nodes;
  std::set<std::string> lockout_lists;
  for (const std::string& label : configuration_names) {
    check_node(label, nodes, lockout_lists, report);
  }
  check_sharing(nodes, report);
  return report.tally();
}

std::string finding_line(const Finding& finding) {
  return finding.where + ": " + (finding.hint ? "hint: " : "") + finding.problem + " -- " +
         finding.action;
}

std::string summary_line(std::size_t configurations, const Tally& tally) {
  const std::size_t problems = tally.problems;
  const std::size_t hints = tally.hints;
  auto counted = [](std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
  };
  std::string line =
      "twincatch-check: " + counted(configurations, "configuration", "configurations") +
      " checked: ";
  line += problems == 0 ? "no problem" : counted(problems, "problem", "problems");
  if (hints > 0) line += ", " + counted(hints, "hint", "hints");
  return line;
}

}  // namespace door::check

namespace door::check {

std::string stops_with(int failure_number) {
  return "the door stops with \"" + std::string(textio::failure_message(failure_number)) + "\"";
}

std::string action_for_failure(int failure_number) {
  switch (failure_number) {
    case textio::kBadFileNameOrNumber:
      return "write a path in this entry";
    case textio::kFileNotFound:
      return "correct the name, or create the file";
    case textio::kPathNotFound:
      return "create the folder, or correct the path";
    case textio::kBadFileName:
      return "use a DOS name: parts of at most 8 characters and a 3-character extension, none "
             "of * ? \" + , ; < = > [ ] |, at most 129 characters in all";
    case textio::kDeviceUnavailable:
      return "use a path on the host's file system, not a device name";
    case textio::kPermissionDenied:
      return "another program holds the file or the file system is read-only: check again "
             "when it is free";
    case textio::kPathFileAccessError:
      return "give the user the door runs as the right to read and write it";
    case textio::kIllegalFunctionCall:
    case textio::kOutOfStringSpace:
      return "a line of 32,767 characters or more: end its lines with CR LF (unix2dos)";
    default:
      return "see the failure table in twincatch(1)";
  }
}

}  // namespace door::check
