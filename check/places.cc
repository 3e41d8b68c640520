// Where a name the door opens leads, for twincatch-check, and what keeps the door from writing it.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "check/advice.h"
#include "check/board.h"
#include "check/check_rules.h"
#include "check/file_lines.h"
#include "check/name_checks.h"
#include "check/register_pass.h"
#include "check/report.h"
#include "door/configuration.h"
#include "door/drop_file.h"
#include "door/facts.h"
#include "door/name_patterns.h"
#include "door/run.h"
#include "textio/channels.h"
#include "textio/command_line.h"
#include "textio/console.h"
#include "textio/failure.h"
#include "textio/failure_context.h"
#include "textio/kept_writes_host.h"
#include "textio/memory_source.h"
#include "textio/name_place.h"
#include "textio/run.h"

namespace door::check {

namespace {

constexpr int kReadOnlyFileSystem = 19;  // what write_refusal gives for a read-only file system

std::string too_long(textio::Run& run, std::string_view name) {
  const std::optional<std::size_t> length = resolved_length(run, name);
  if (!length || *length <= textio::kMaxResolvedPath) return "";
  return "its full DOS path has " + std::to_string(*length) + " characters, more than the " +
         std::to_string(textio::kMaxResolvedPath) + " the door takes";
}

// Two spellings of the register in one folder, as an old board's NUMBERS.DAT beside a new
// numbers.dat: the door reads one of them, so the records of both go into the other.
std::string keep_one_register(const NameClash& clash, const textio::NamePlace& place) {
  const std::string read = place.host_path.substr(place.host_path.size() - kRegisterName.size());
  if (!clash.case_only || clash.entries.size() != 2) {
    return "keep one register: join the others' lines to it and remove them";
  }
  const std::string& other = clash.entries[0] == read ? clash.entries[1] : clash.entries[0];
  // The other's lines go after the lines the door reads, so that each line the check names
  // keeps its number for the commands printed after this one.
  return "keep one register, with no node running the door: put the lines of the other at the "
         "end of the one the door reads now and remove the other (" +
         append_and_remove(other, read) + ")";
}

}  // namespace

// Finds where `name` leads as an open does; a name that leads nowhere is a finding.
std::optional<Place> place_of(textio::Run& run, std::string_view name, const std::string& where,
                              std::string_view role, Report& report) {
  Place place;
  const std::optional<FailureSeen> failure =
      failure_of([&] { place.place = textio::locate_name(run, name); });
  if (failure) {
    if (const std::string length = too_long(run, name);
        failure->number == textio::kBadFileName && !length.empty()) {
      report.add(
          where,
          std::string(role) + " is too long a path: " + length + ": " + stops_with(failure->number),
          "keep the door's files in a folder with a shorter path");
    } else {
      report.add(where, std::string(role) + " is not a usable name: " + stops_with(failure->number),
                 action_for_failure(failure->number));
    }
    return std::nullopt;
  }
  const textio::NamePlace& found = place.place;
  if (!found.colliding.empty()) {
    const std::string entries = quoted_list(found.colliding);
    report.add(where,
               std::string(role) + ": the 8.3 name " + quoted(found.short_name) + " in " +
                   place.folder(run) + " is shared by " + entries +
                   ", none of them by its full name, so it reaches none: the door stops with " +
                   (found.lookup == textio::Lookup::file_missing ? "\"File not found\""
                                                                 : "\"Path not found\""),
               "rename them so that each differs from the others within its first 8 characters "
               "and 3 of its extension, whatever the case, and write the new name of the one "
               "meant here and wherever a configuration or the host names them");
    return std::nullopt;
  }
  if (found.lookup == textio::Lookup::path_missing) {
    report.add(where,
               std::string(role) + " lies in a folder that does not exist (" +
                   printable(found.name.dos_path) + ", looked up in " + place.folder(run) +
                   "): the door stops with \"Path not found\"",
               action_for_failure(textio::kPathNotFound));
    return std::nullopt;
  }
  if (found.lookup == textio::Lookup::folder_denied) {
    report.add(
        where,
        std::string(role) + " lies in a folder that cannot be read (" + place.folder(run) + ")",
        "give the user the door runs as the right to read the folders on its path");
    return std::nullopt;
  }
  const std::vector<NameClash> clashes = name_clashes(run, found);
  for (std::size_t c = 0; c < clashes.size(); ++c) {
    const NameClash& clash = clashes[c];
    const std::string entries = quoted_list(clash.entries);
    const bool join = c + 1 == clashes.size() && name == kRegisterName;
    std::string what;
    if (clash.reached.empty()) {
      what = ": a name of this form reaches none of them";
    } else if (clash.case_only) {
      what = ": the door reads " + quoted(clash.reached) + ", spelt as named, and never the " +
             (clash.entries.size() == 2 ? "other" : "others");
    } else {
      what = ": the door reaches " + quoted(clash.reached) +
             " by its full name, but a name written in its 8.3 form, or mistyped after its "
             "eighth character, reaches none of them";
    }
    Finding finding{where,
                    "on the path of " + std::string(role) + ", the folder " +
                        printable(clash.folder) + " holds " + entries +
                        (clash.case_only ? ", which differ only in letter case"
                                         : ", which share one 8.3 form") +
                        what,
                    join ? keep_one_register(clash, found)
                         : "rename them so that each differs from the others within its first 8 "
                           "characters and 3 of its extension, whatever the case, and write the "
                           "new names wherever a configuration or the host names them",
                    // Reached by its full name, the entry meant is the one opened.
                    !clash.case_only && !clash.reached.empty() ? Kind::hint : Kind::problem};
    // Two spellings of the register itself, both in its folder.
    const std::size_t name_at = found.host_path.find_last_of("/\\") + 1;
    if (join && clash.case_only && clash.entries.size() == 2 &&
        found.lookup == textio::Lookup::found && clash.reached == found.host_path.substr(name_at)) {
      const std::string& other =
          clash.entries[0] == clash.reached ? clash.entries[1] : clash.entries[0];
      place.join_later = JoinAfter{std::move(finding), found.host_path.substr(0, name_at) + other};
      continue;
    }
    report.add(std::move(finding.where), std::move(finding.problem), std::move(finding.action),
               finding.kind);
  }
  return place;
}

// A file the door writes: it must take writing where it is, or be creatable where it is not.
void check_writable(textio::Run& run, const Place& place, const std::string& where,
                    std::string_view role, Report& report) {
  const int refusal = write_refusal(run, place.place);
  if (refusal == 0) return;
  report.refused_files.insert(place.place.host_path);
  const bool read_only_system = refusal == kReadOnlyFileSystem;
  const std::string stops =
      read_only_system ? "\"Permission denied\"" : "\"Path/File access error\"";
  // Neither a mode nor a new file mends a file system mounted read-only.
  const std::string remount =
      "mount the file system for writing, or keep the door's files on one that is";
  if (place.exists()) {
    const std::optional<std::string> owner = other_owner(run, place.place);
    std::string action;
    if (read_only_system) {
      action = remount;
    } else if (owner) {
      action = "let the user the door runs as own it (" +
               give_to_user(place.place.host_path, acting_user_name()) + ")";
    } else {
      action = "make it writable for the user the door runs as (" +
               make_writable(place.place.host_path) + ")";
    }
    report.add(where,
               std::string(role) + " is " +
                   (read_only_system ? "on a read-only file system"
                    : owner          ? "owned by " + printable(*owner) + " and not writable"
                                     : std::string("read-only")) +
                   " (" + place.shown() + "): the door stops with " + stops + " when it writes it",
               action);
    return;
  }
  report.add(where,
             std::string(role) + " does not exist and its folder is " +
                 (read_only_system ? "on a read-only file system" : "not writable") +
                 ", so the door cannot create " + place.shown() + ": it stops with " + stops,
             read_only_system
                 ? remount
                 : std::string("make the folder writable for the user the door runs as, or create "
                               "the file") +
                       (acting_as_administrator() ? " as that user" : ""));
}

// A file the door creates under the name it resolves to: a last part longer than 8.3 is cut.
void check_created_name(const Place& place, const std::string& where, std::string_view role,
                        Report& report) {
  if (place.exists() || place.place.name.components.empty()) return;
  const textio::PathComponent& last = place.place.name.components.back();
  if (last.raw == last.written) return;
  report.add(where,
             std::string(role) + " does not exist yet, and the door will create it as " +
                 quoted(last.written) + " (its name cut to 8.3), not as " + quoted(last.raw) +
                 ", which a host set up with this name reads",
             "use a name of at most 8 characters and a 3-character extension here and in the "
             "host's setting");
}

// The last part of a DOS path.
std::string_view last_part(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// Where each name leads on the host: two full names that share one 8.3 form (twincatch-node1
// and twincatch-node2) lead to two files. A file not there yet is one file with another of the
// same name in the same folder, whatever the case: the first created is what the other finds.
bool same_file(textio::Run& run, const Place& a, const Place& b) {
  if (a.exists() && b.exists()) return a.place.host_path == b.place.host_path;
  if (folder_of(run, a.place) != folder_of(run, b.place)) return false;
  const std::string_view name_a = last_part(a.place.name.dos_path);
  const std::string_view name_b = last_part(b.place.name.dos_path);
  return name_a.size() == name_b.size() &&
         std::equal(name_a.begin(), name_a.end(), name_b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace door::check
