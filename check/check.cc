#include "check/check.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "check/advice.h"
#include "check/check_rules.h"
#include "check/file_lines.h"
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

constexpr int kReadOnlyFileSystem = 19;  // a write refusal (textio::write_refusal)

// --- where a name leads ----------------------------------------------------------------

// Where a name the door opens leads, and how it is shown in findings.
struct Place {
  textio::NamePlace place;
  bool exists() const { return place.lookup == textio::Lookup::found; }
  std::string shown() const { return printable(place.host_path); }
  std::string folder() const { return printable(textio::folder_of(place)); }
};

std::string too_long(std::string_view name) {
  const std::optional<std::size_t> length = textio::resolved_length(name);
  if (!length || *length <= textio::kMaxResolvedPath) return "";
  return "its full DOS path has " + std::to_string(*length) + " characters, more than the " +
         std::to_string(textio::kMaxResolvedPath) + " the door takes";
}

// Two spellings of the register in one folder, as an old board's NUMBERS.DAT beside a new
// numbers.dat: the door reads one of them, so the records of both go into the other.
std::string keep_one_register(const textio::NameClash& clash, const textio::NamePlace& place) {
  const std::string read = place.host_path.substr(place.host_path.size() - kRegisterName.size());
  if (!clash.case_only || clash.entries.size() != 2) {
    return "keep one register: join the others' lines to it and remove them";
  }
  const std::string& other = clash.entries[0] == read ? clash.entries[1] : clash.entries[0];
  return "keep one register, with no node running the door: put the lines of the one the door "
         "reads now at the end of the other and remove it (" +
         append_and_remove(read, other) + ")";
}

// Finds where `name` leads as an open does; a name that leads nowhere is a finding.
std::optional<Place> place_of(std::string_view name, const std::string& where,
                              std::string_view role, Report& report) {
  Place place;
  const std::optional<FailureSeen> failure =
      failure_of([&] { place.place = textio::locate_name(name); });
  if (failure) {
    if (const std::string length = too_long(name);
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
                   place.folder() + " is shared by " + entries +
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
                   printable(found.name.dos_path) + ", looked up in " + place.folder() +
                   "): the door stops with \"Path not found\"",
               action_for_failure(textio::kPathNotFound));
    return std::nullopt;
  }
  if (found.lookup == textio::Lookup::folder_denied) {
    report.add(where,
               std::string(role) + " lies in a folder that cannot be read (" + place.folder() + ")",
               "give the user the door runs as the right to read the folders on its path");
    return std::nullopt;
  }
  const std::vector<textio::NameClash> clashes = textio::name_clashes(found);
  for (std::size_t c = 0; c < clashes.size(); ++c) {
    const textio::NameClash& clash = clashes[c];
    const std::string entries = quoted_list(clash.entries);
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
    report.add(where,
               "on the path of " + std::string(role) + ", the folder " + printable(clash.folder) +
                   " holds " + entries +
                   (clash.case_only ? ", which differ only in letter case"
                                    : ", which share one 8.3 form") +
                   what,
               c + 1 == clashes.size() && name == kRegisterName
                   ? keep_one_register(clash, found)
                   : "rename them so that each differs from the others within its first 8 "
                     "characters and 3 of its extension, whatever the case, and write the new "
                     "names wherever a configuration or the host names them",
               // Reached by its full name, the entry meant is the one opened.
               !clash.case_only && !clash.reached.empty() ? Kind::hint : Kind::problem);
  }
  return place;
}

// A file the door writes: it must take writing where it is, or be creatable where it is not.
void check_writable(const Place& place, const std::string& where, std::string_view role,
                    Report& report) {
  const int refusal = textio::write_refusal(place.place);
  if (refusal == 0) return;
  report.refused_files.insert(place.place.host_path);
  const bool read_only_system = refusal == kReadOnlyFileSystem;
  const std::string stops =
      read_only_system ? "\"Permission denied\"" : "\"Path/File access error\"";
  // Neither a mode nor a new file mends a file system mounted read-only.
  const std::string remount =
      "mount the file system for writing, or keep the door's files on one that is";
  if (place.exists()) {
    const std::optional<std::string> owner = textio::other_owner(place.place);
    std::string action;
    if (read_only_system) {
      action = remount;
    } else if (owner) {
      action = "let the user the door runs as own it (" +
               give_to_user(place.place.host_path, textio::acting_user_name()) + ")";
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
                 : "make the folder writable for the user the door runs as, or create the file");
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

// --- the folder's own files ------------------------------------------------------------

// A catch record as the door writes it: "<name> a.k.a., <alias> using <phone> got caught on
// mm-dd at hh:mm".
struct CatchRecord {
  std::string user_name;
  std::string home_phone;
};

std::optional<CatchRecord> catch_record(std::string_view line) {
  const std::size_t alias = line.find(kCatchBeforeAlias);
  const std::size_t date = line.rfind(kCatchBeforeDate);
  if (alias == std::string_view::npos || date == std::string_view::npos || date < alias) {
    return std::nullopt;
  }
  const std::size_t phone = line.rfind(kCatchBeforePhone, date);
  if (phone == std::string_view::npos || phone < alias) return std::nullopt;
  const std::size_t phone_start = phone + kCatchBeforePhone.size();
  return CatchRecord{std::string(line.substr(0, alias)),
                     std::string(line.substr(phone_start, date - phone_start))};
}

struct CatchLog {
  std::vector<CatchRecord> records;
};

void read_catch_log(CatchLog& log, Report& report) {
  const std::string where(kCaughtLogName);
  std::uint64_t at = 1;
  without_failure(report, where, "reading the catch log", textio::kInputPastEndOfFile, [&] {
    each_line(kCaughtLogName, "caught.log", at, [&log](std::string_view line, long) {
      if (std::optional<CatchRecord> record = catch_record(line)) {
        log.records.push_back(std::move(*record));
      }
    });
  });
}

// The new-user record of `caller`'s own first call: "<phone> <name> of ...".
bool is_own_record(const RegisterLine& line, const CatchRecord& record) {
  const std::string own = record.home_phone + std::string(kRecordAfterPhone) + record.user_name +
                          std::string(kRecordBeforeCity);
  return line.number != 0 && line.text.compare(0, own.size(), own) == 0;
}

// A caller caught by the record of their own first call: the door runs on every logon, not
// once per new account.
void check_own_catches(const CatchLog& log, const FirstLines& first, Report& report) {
  std::size_t own = 0;
  const CatchRecord* example = nullptr;
  const RegisterLine* example_line = nullptr;
  for (const CatchRecord& record : log.records) {
    const auto found = first.find(record.home_phone);
    if (found == first.end() || !is_own_record(found->second, record)) continue;
    if (++own == 1) {
      example = &record;
      example_line = &found->second;
    }
  }
  if (own == 0) return;
  report.add(std::string(kCaughtLogName),
             std::to_string(own) + " of " + std::to_string(log.records.size()) +
                 " catch records are of a caller caught by the new-user record of their own "
                 "first call (as " +
                 quoted(example->user_name) + " by " + std::string(kRegisterName) + ":" +
                 std::to_string(example_line->number) +
                 "): the door looks like it runs at every logon, so every returning caller is "
                 "caught, and in lockout mode locked out",
             "run the door once per new account, from the host's new-user event, never at "
             "every logon (" +
                 new_user_event_advice() + "); then take those records out of " +
                 std::string(kCaughtLogName) + " and their names off the lockout list");
}

void check_folder_files(const std::vector<std::string>& phones, const HostForm& host,
                        FirstLines& first_lines, Report& report) {
  const std::string register_where(kRegisterName);
  CatchLog log;
  const std::string log_where(kCaughtLogName);
  if (const std::optional<Place> place =
          place_of(kCaughtLogName, log_where, "the catch log", report)) {
    check_writable(*place, log_where, "the catch log", report);
    if (place->exists()) read_catch_log(log, report);
  }
  for (const CatchRecord& record : log.records) first_lines[record.home_phone];
  for (const std::string& phone : phones) first_lines[phone];
  if (const std::optional<Place> place =
          place_of(kRegisterName, register_where, kRegisterRole, report)) {
    if (place->place.lookup == textio::Lookup::file_missing) {
      report.add(register_where,
                 "the register does not exist in this folder (" + place->folder() +
                     "): every run stops with \"File not found\"",
                 "create an empty one here before the first call (" +
                     create_empty_file(kRegisterName) + ")");
    } else {
      check_writable(*place, register_where, kRegisterRole, report);
      const std::string& found = place->place.host_path;
      check_register_lines(report, first_lines, host, found.substr(found.find_last_of("/\\") + 1));
    }
  }
  check_own_catches(log, first_lines, report);
}

// --- one node's configuration ----------------------------------------------------------

struct Node {
  std::string label;
  std::string argument;  // as given, for the commands of the advice
  std::string name;      // as the door takes its command tail
  std::optional<Place> drop_file;
  std::optional<Place> notice_file;
  RunOutcome outcome;
  std::optional<FailureSeen> failure;  // where the door's run stopped
  std::string times_on;                // DOOR.SYS line 16: the caller's calls so far
};

// How many lines the door reads in a file and how many LFs they hold (line ends of LF alone).
struct LineEnds {
  long lines = 0;
  long feeds = 0;
  std::string first_line;
  long keep_line = 0;  // this line's text, by its number as the door reads lines, in kept_line
  std::string kept_line;
  bool keep_lines = false;
  std::string lines_read;  // with keep_lines: each line as read, then CR LF
};

// `if_missing`: the action for a file that does not exist, when it is not to create one.
bool count_line_ends(std::string_view name, std::string_view role, const std::string& where,
                     std::string_view what, LineEnds& counted, Report& report,
                     std::string_view if_missing = {}) {
  std::uint64_t at = 1;
  const std::optional<FailureSeen> failure = failure_of([&] {
    each_line(name, role, at, [&counted](std::string_view line, long feeds) {
      if (counted.lines == 0) counted.first_line = line;
      if (counted.lines + 1 == counted.keep_line) counted.kept_line = line;
      if (counted.keep_lines) {
        counted.lines_read += line;
        counted.lines_read += "\r\n";
      }
      ++counted.lines;
      counted.feeds += feeds;
    });
  });
  if (!failure || failure->number == textio::kInputPastEndOfFile) return true;
  report.add(where, std::string(what) + ": " + stops_with(failure->number),
             failure->number == textio::kFileNotFound && !if_missing.empty()
                 ? std::string(if_missing)
                 : action_for_failure(failure->number));
  return false;
}

// Line ends, encoding and the number of entries; false when the file cannot be read at all.
bool check_configuration_file(const Node& node, Report& report) {
  const std::string& label = node.label;
  LineEnds counted;
  counted.keep_lines = true;
  // An empty file would be no configuration either.
  if (!count_line_ends(node.name, kConfigurationRole, label, "the configuration cannot be read",
                       counted, report,
                       "correct the name, or write the configuration there: seven entries, one "
                       "per line (entries 4, 6 and 7 may be empty)")) {
    return false;
  }
  if (const std::string_view encoding = encoding_of(counted.first_line); !encoding.empty()) {
    report.add(label,
               "the configuration is saved as " + std::string(encoding) +
                   ": the door reads those bytes as part of its first entry, the drop-file path",
               save_as_plain_text(node.argument, encoding.starts_with("UTF-16")));
    return false;
  }
  if (const std::string problem = line_end_problem(counted.lines, counted.feeds);
      !problem.empty()) {
    report.add(label, "the configuration: " + problem, convert_line_ends(node.argument));
  }
  // The fields of the lines read, each ended by CR LF: a CR, or CR LF, ends a field as it ends
  // a line, and what a line holds (LFs, commas, quotes) is as the file holds it, so the count is
  // the file's without reading it again.
  int entries = 0;
  const bool read = without_failure(report, label, "the configuration cannot be read",
                                    textio::kInputPastEndOfFile, [&] {
                                      textio::MemorySource source(counted.lines_read);
                                      char block[4096];
                                      textio::Reader reader(source, block, sizeof block, true);
                                      std::string field;
                                      while (!reader.at_end()) {
                                        reader.read_field(field);
                                        ++entries;
                                      }
                                    });
  if (!read) return false;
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
               "write seven entries, one per line, with no comma in a path: a DOS name cannot "
               "hold one");
  }
  return true;
}

// The home phone the door keys the register with: the first 12 characters of a line.
void check_home_phone(const std::string& where, const Caller& caller, Report& report) {
  const std::string& phone = caller.home_phone;
  if (static_cast<long>(phone.size()) != kKeyLength) {
    report.add(where + ":" + std::to_string(kHomePhoneLine),
               "the home phone " + quoted(phone) + " has " + std::to_string(phone.size()) +
                   (phone.size() == 1 ? " character" : " characters") +
                   ", not 12: the door compares the first 12 characters of each register line, "
                   "so no record it writes ever catches this caller, and it adds a new-user "
                   "record on every call",
               "have the host write home phones as nnn-nnn-nnnn (" + phone_format_advice() + ")");
    return;
  }
  if (const std::optional<std::string_view> reason = placeholder_reason(phone)) {
    report.add(where + ":" + std::to_string(kHomePhoneLine),
               "the home phone " + quoted(phone) + " looks like a placeholder (it " +
                   std::string(*reason) +
                   "): after the first caller with it, every caller is caught",
               "have the host record each caller's own phone; while it writes the same one "
               "for everybody, the door cannot tell callers apart");
  }
}

void check_drop_file(const std::string& label, const std::string& path,
                     const std::optional<Caller>& caller, Node& node, Report& report) {
  const std::string where = label + ": " + printable(path);
  node.drop_file =
      place_of(path, path.empty() ? label + ": entry 1" : where, "the drop file", report);
  if (!node.drop_file) return;
  // A missing drop file is the door's run's own failure, reported with the verdict.
  if (node.drop_file->place.lookup == textio::Lookup::file_missing) return;
  LineEnds counted;
  counted.keep_line = kTimesOnLine;
  if (!count_line_ends(path, kDropFileRole, where, "the drop file cannot be read", counted, report))
    return;
  if (const std::string_view encoding = encoding_of(counted.first_line); !encoding.empty()) {
    if (encoding.starts_with("UTF-16")) {
      report.add(where,
                 "the drop file is saved as UTF-16: the door reads its bytes as they are, so "
                 "the caller's name and phone are not the host's",
                 "have the host write DOOR.SYS as plain text; a copy saved in an editor as "
                 "Unicode is saved again as ANSI");
      return;
    }
    report.add(where,
               "the drop file begins with a UTF-8 byte-order mark, which the door takes as part "
               "of line 1, a line it does not use",
               "have the host write DOOR.SYS as plain text", Kind::hint);
  }
  node.times_on = counted.kept_line;
  const long lines = counted.lines;
  if (const std::string problem = line_end_problem(lines, counted.feeds); !problem.empty()) {
    report.add(where, "the drop file: " + problem, drop_file_line_ends_advice());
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
               "check that the host writes the standard 52-line DOOR.SYS for this door",
               Kind::hint);
  }
  if (caller) check_home_phone(where, *caller, report);
}

void check_lockout_entries(const std::string& label, std::string_view path, Report& report) {
  const std::string file = label + ": " + printable(path) + ":";
  std::uint64_t at = 1;
  without_failure(report, file + "1", "the lockout list cannot be read",
                  textio::kInputPastEndOfFile, [&] {
                    each_line(path, kLockoutListRole, at, [&](std::string_view line, long) {
                      const std::vector<std::string_view> parts = parts_at_line_feeds(line);
                      for (std::size_t i = 0; i < parts.size(); ++i) {
                        const NamePatterns patterns = name_patterns(parts[i]);
                        if (!patterns.any()) continue;
                        report.add_line(file + std::to_string(at + i),
                                        "the entry " + quoted(parts[i]) + " " + describe(patterns) +
                                            ": a host's name filter reads it as a pattern, not as "
                                            "one name",
                                        "review it before the host reads the file; copy only plain "
                                        "names into the host's filter");
                      }
                    });
                  });
}

// The door itself, run now over the node's files with its writes kept in memory.
void run_door(Node& node, const std::optional<std::string>& drop_file,
              textio::KeptWritesHost& kept) {
  node.failure = failure_of([&] { run_on(node.name, drop_file, node.outcome); });
  textio::close_all_channels();
  kept.take_kept_writes();
  kept.take_console_text();
  kept.take_log_lines();
}

std::string caller_shown(const Caller& caller) {
  return quoted(caller.user_name) + " with home phone " + quoted(caller.home_phone);
}

// " by numbers.dat:N" for the register line that catches `caller`, where the read found it.
std::string caught_at(const Caller& caller, const FirstLines& first_lines) {
  const auto found = first_lines.find(caller.home_phone);
  if (found == first_lines.end() || found->second.number == 0) return "";
  return " by " + std::string(kRegisterName) + ":" + std::to_string(found->second.number);
}

// The last part of a DOS path.
std::string_view last_part(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

bool is_drop_file_name(std::string_view name) {
  constexpr std::string_view kName = "DOOR.SYS";
  if (name.size() != kName.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kName[i]) return false;
  }
  return true;
}

// A DOOR.SYS that is not there now, named as hosts name it: a host that writes it for each call
// leaves none between calls, so there is no caller to judge; any other name may be a typo.
bool between_calls(const Node& node, bool drop_given) {
  return !drop_given && node.failure && node.failure->number == textio::kFileNotFound &&
         node.failure->role == kDropFileRole && node.failure->use == textio::FileUse::opening &&
         node.outcome.configuration &&
         is_drop_file_name(last_part(node.outcome.configuration->drop_file_path));
}

// The caller has called before and is caught by the record of their own first call: the door
// runs at logon, where it catches every returning caller.
void check_returning_caller(const Node& node, const FirstLines& first_lines, Report& report) {
  const Caller& caller = *node.outcome.caller;
  const auto found = first_lines.find(caller.home_phone);
  if (found == first_lines.end() || found->second.number == 0) return;
  const std::string own = caller.home_phone + std::string(kRecordAfterPhone) + caller.user_name +
                          std::string(kRecordBeforeCity);
  if (found->second.text.compare(0, own.size(), own) != 0) return;
  long times_on = 0;
  for (const char c : node.times_on) {
    if (c < '0' || c > '9' || times_on > 1'000'000) return;
    times_on = times_on * 10 + (c - '0');
  }
  if (times_on < 2) return;
  const std::string path = node.outcome.configuration->drop_file_path;
  report.add(node.label + ": " + printable(path) + ":" + std::to_string(kTimesOnLine),
             "the caller " + quoted(caller.user_name) + " is on their call " +
                 std::to_string(times_on) +
                 " and is caught by the new-user record of their own "
                 "first call (" +
                 std::string(kRegisterName) + ":" + std::to_string(found->second.number) +
                 "): the door runs at logon, so it catches every returning caller" +
                 (lockout_mode_on(*node.outcome.configuration) ? " and locks them out" : ""),
             "run the door once per new account, from the host's new-user event, never at "
             "every logon (" +
                 new_user_event_advice() + ")");
}

void report_verdict(const Node& node, const FirstLines& first_lines, bool drop_given,
                    Report& report) {
  const RunOutcome& outcome = node.outcome;
  if (between_calls(node, drop_given)) {
    report.add_line(
        node.label,
        "not judged: there is no drop file " + printable(outcome.configuration->drop_file_path) +
            " now, as a host that writes it for each call leaves none between calls",
        "check again with --drop and a DOOR.SYS the host wrote during a call", Kind::verdict);
    return;
  }
  if (node.failure) {
    std::string problem = stops_with(node.failure->number);
    if (!node.failure->context.empty()) problem += " " + printable(node.failure->context);
    if (outcome.caller) problem += ", for the caller " + caller_shown(*outcome.caller);
    if (outcome.caught) {
      problem += *outcome.caught ? ", who is caught" + caught_at(*outcome.caller, first_lines)
                                 : ", a new user";
    }
    report.count_failed_run();
    std::string action = action_for_failure(node.failure->number);
    const bool too_long = node.failure->number == textio::kIllegalFunctionCall ||
                          node.failure->number == textio::kOutOfStringSpace;
    // The register's pass reports that line with the mend for it.
    if (too_long && node.failure->role == kRegisterRole &&
        node.failure->use == textio::FileUse::reading) {
      action = "see the findings about this file above";
    }
    // A byte 26 before the register's end: its finding above gives the mend.
    if (node.failure->number == textio::kPathFileAccessError && !node.failure->detail.empty() &&
        node.failure->role == kRegisterRole && node.failure->use == textio::FileUse::appending) {
      action = "see the findings about this file above";
    }
    if (node.failure->number == textio::kFileNotFound && node.failure->role == kConfigurationRole &&
        node.failure->use == textio::FileUse::opening) {
      action = "see the findings about this file above";
    }
    for (const std::string& refused : report.refused_files) {
      if (node.failure->number == textio::kPathFileAccessError &&
          node.failure->context.find("(" + refused + ")") != std::string::npos) {
        action = "see the finding about this file above";
      }
    }
    if (node.failure->number == textio::kFileNotFound && node.failure->role == kDropFileRole &&
        node.failure->use == textio::FileUse::opening) {
      action =
          "correct entry 1 if it is wrong; for a host that writes DOOR.SYS only during a call, "
          "check again with --drop and a DOOR.SYS the host wrote";
    }
    report.add_line(node.label, problem, action, Kind::verdict);
    return;
  }
  const Caller& caller = *outcome.caller;
  if (!*outcome.caught) {
    report.add_line(node.label,
                    caller_shown(caller) + " is a new user: the door adds a new-user record to " +
                        std::string(kRegisterName),
                    "", Kind::verdict);
    return;
  }
  check_returning_caller(node, first_lines, report);
  const std::string line = caught_at(caller, first_lines);
  std::string what = "the door adds a catch record to " + std::string(kCaughtLogName) +
                     " and rewrites the notice " +
                     printable(outcome.configuration->notice_file_path);
  if (lockout_mode_on(*outcome.configuration)) {
    what += ", and adds both names to the lockout list " +
            printable(outcome.configuration->lockout_list_path);
  }
  report.add_line(node.label, caller_shown(caller) + " is caught" + line + ": " + what, "",
                  Kind::verdict);
}

void check_lockout_flag(const Node& node, const Configuration& configuration, Report& report) {
  const std::string& flag = configuration.lockout_flag;
  if (!lockout_flag_on(flag) && !flag.empty() && flag != "N" && flag != "n") {
    report.add(node.label,
               "the lockout flag (entry 5) " + quoted(flag) +
                   " leaves lockout mode off: only Y or y turns it on",
               "write Y to turn lockout mode on, or N to leave it off");
  }
}

// A file of entry 2 or 3, which the door writes on a catch.
std::optional<Place> check_written_file(const Node& node, std::string_view path,
                                        std::string_view entry, std::string_view role,
                                        Report& report) {
  const std::string where =
      path.empty() ? node.label + ": " + std::string(entry) : node.label + ": " + printable(path);
  std::optional<Place> place = place_of(path, where, role, report);
  if (place) {
    check_writable(*place, where, role, report);
    check_created_name(*place, where, role, report);
  }
  return place;
}

void check_node(Node& node, const std::optional<std::string>& drop_file,
                const FirstLines& first_lines, std::set<std::string>& lockout_lists,
                Report& report) {
  if (!check_configuration_file(node, report) || !node.outcome.configuration) {
    report_verdict(node, first_lines, drop_file.has_value(), report);
    return;
  }
  const Configuration& configuration = *node.outcome.configuration;
  check_lockout_flag(node, configuration, report);
  check_drop_file(node.label, drop_file.value_or(configuration.drop_file_path), node.outcome.caller,
                  node, report);
  node.notice_file = check_written_file(node, configuration.notice_file_path, "entry 2",
                                        "the notice file (entry 2)", report);
  const std::string& lockout = configuration.lockout_list_path;
  std::optional<Place> lockout_place;
  if (lockout_mode_on(configuration)) {
    lockout_place =
        check_written_file(node, lockout, "entry 3", "the lockout list (entry 3)", report);
  } else if (!lockout.empty()) {
    // Not written with lockout mode off, but a host may still read an old one.
    failure_of([&] { lockout_place = Place{textio::locate_name(lockout)}; });
  }
  if (lockout_place && lockout_place->exists() &&
      lockout_lists.insert(lockout_place->place.name.dos_path).second) {
    check_lockout_entries(node.label, lockout, report);
  }
  report_verdict(node, first_lines, drop_file.has_value(), report);
}

// Where each name leads on the host: two full names that share one 8.3 form (twincatch-node1
// and twincatch-node2) lead to two files. A file not there yet is one file with another of the
// same name in the same folder, whatever the case: the first created is what the other finds.
bool same_file(const Place& a, const Place& b) {
  if (a.exists() && b.exists()) return a.place.host_path == b.place.host_path;
  if (textio::folder_of(a.place) != textio::folder_of(b.place)) return false;
  const std::string_view name_a = last_part(a.place.name.dos_path);
  const std::string_view name_b = last_part(b.place.name.dos_path);
  return name_a.size() == name_b.size() &&
         std::equal(name_a.begin(), name_a.end(), name_b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// `drop_file_given`: one drop file (--drop) stands for every node's, so sharing it is no fault.
void check_sharing(const std::vector<Node>& nodes, bool drop_file_given, Report& report) {
  for (std::size_t later = 1; later < nodes.size(); ++later) {
    for (std::size_t earlier = 0; earlier < later; ++earlier) {
      const Node& a = nodes[earlier];
      const Node& b = nodes[later];
      if (!drop_file_given && a.drop_file && b.drop_file && same_file(*a.drop_file, *b.drop_file)) {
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

// How the host writes phones: as the first drop file read gives one of ten digits in 12
// characters, the form the door's key takes; nnn-nnn-nnnn, which the findings ask hosts for,
// when a drop file gives another; seen in no drop file when none was read.
HostForm host_form_of(const std::vector<Node>& nodes, const std::optional<std::string>& drop_file) {
  HostForm host;
  for (const Node& node : nodes) {
    if (!node.outcome.caller || !node.outcome.configuration) continue;
    const std::string& phone = node.outcome.caller->home_phone;
    const std::string where =
        node.label + ": " +
        printable(drop_file.value_or(node.outcome.configuration->drop_file_path)) + ":" +
        std::to_string(kHomePhoneLine);
    const std::string form = phone_form(phone);
    if (static_cast<long>(phone.size()) == kKeyLength &&
        std::count(form.begin(), form.end(), 'n') == 10) {
      host.form = form;
      host.seen_in = where;
    } else {
      host.seen_in = where + ", once the host writes phones as advised";
    }
    return host;
  }
  return host;
}

}  // namespace

Tally check_board(const CheckOptions& options, const FindingSink& sink) {
  Report report(sink);
  // The door's own run for each node first: nothing it does reaches the disk, the console or
  // the log, and the callers it reads are looked up in the register's one read below.
  textio::KeptWritesHost kept(textio::host::system_host());
  textio::Run run(kept);
  const textio::RunScope in_memory(run);
  std::vector<Node> nodes;
  std::vector<std::string> phones;
  for (const std::string& argument : options.configurations) {
    Node node{
        printable(argument), argument, textio::command_tail_from(argument), {}, {}, {}, {}, {}};
    run_door(node, options.drop_file, kept);
    if (node.outcome.caller) phones.push_back(node.outcome.caller->home_phone);
    nodes.push_back(std::move(node));
  }
  FirstLines first_lines;
  check_folder_files(phones, host_form_of(nodes, options.drop_file), first_lines, report);
  std::set<std::string> lockout_lists;
  for (Node& node : nodes) {
    check_node(node, options.drop_file, first_lines, lockout_lists, report);
  }
  check_sharing(nodes, options.drop_file.has_value(), report);
  return report.tally();
}

std::string finding_line(const Finding& finding) {
  std::string line = finding.where + ": ";
  if (finding.kind == Kind::hint) line += "hint: ";
  if (finding.kind == Kind::verdict) line += "the door now: ";
  line += finding.problem;
  if (!finding.action.empty()) line += " -- " + finding.action;
  return line;
}

std::string summary_line(std::size_t configurations, const Tally& tally, bool as_root) {
  const std::size_t problems = tally.problems + tally.runs_failed;
  const std::size_t hints = tally.hints;
  auto counted = [](std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
  };
  std::string line =
      "twincatch-check: " + counted(configurations, "configuration", "configurations") +
      " checked: ";
  line += problems == 0 ? "no problem" : counted(problems, "problem", "problems");
  if (hints > 0) line += ", " + counted(hints, "hint", "hints");
  if (as_root) line += " (access judged as root: give --user and the BBS user the door runs as)";
  return line;
}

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
             "of * ? \" + , ; < = > [ ] |";
    case textio::kDeviceUnavailable:
      return "use a path on the host's file system, not a device name";
    case textio::kPermissionDenied:
      return "another program holds the file or the file system is read-only: check again "
             "when it is free";
    case textio::kPathFileAccessError:
      return "give the user the door runs as the right to read and write it";
    case textio::kIllegalFunctionCall:
    case textio::kOutOfStringSpace:
      return "a line of 32,767 characters or more: end its lines with CR LF";
    case textio::kInputPastEndOfFile:
      return "see the findings about this file above";
    default:
      return "see the failure table in twincatch(1)";
  }
}

}  // namespace door::check
