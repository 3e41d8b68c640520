// One node's configuration and the files it names: the drop file, the notice, the lockout list.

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
#include "check/register_pass.h"
#include "check/report.h"
#include "door/configuration.h"
#include "door/drop_file.h"
#include "door/facts.h"
#include "door/name_patterns.h"
#include "door/phone_form.h"
#include "door/run.h"
#include "textio/ascii_case.h"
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
bool count_line_ends(textio::Run& run, std::string_view name, std::string_view role,
                     const std::string& where, std::string_view what, LineEnds& counted,
                     Report& report, std::string_view if_missing = {}) {
  std::uint64_t at = 1;
  const std::optional<FailureSeen> failure = failure_of([&] {
    each_line(run, name, role, at, [&counted](std::string_view line, long feeds) {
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

// The fields of `lines` as the door reads them, one after another to the end.
std::vector<std::string> fields_of(const std::string& lines) {
  std::vector<std::string> fields;
  textio::MemorySource source(lines);
  char block[4096];
  textio::Reader reader(source, block, sizeof block, true);
  std::string field;
  while (!reader.at_end()) {
    reader.read_field(field);
    fields.push_back(field);
  }
  return fields;
}

// `lines` with each LF alone made CR LF, as converting the file's line ends does.
std::string with_cr_lf(const std::string& lines) {
  std::string converted;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == '\n' && (i == 0 || lines[i - 1] != '\r')) converted += '\r';
    converted += lines[i];
  }
  return converted;
}

// Whether both give the door the same entries 1, 2, 3 and 5, the ones it uses.
bool used_entries_alike(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.size() < kConfigurationEntries || b.size() < kConfigurationEntries) return false;
  for (const std::size_t entry : {1, 2, 3, 5}) {
    if (a[entry - 1] != b[entry - 1]) return false;
  }
  return true;
}

// Line ends, encoding and the number of entries; false when the file cannot be read at all.
bool check_configuration_file(textio::Run& run, const Node& node, Report& report) {
  const std::string& label = node.label;
  LineEnds counted;
  counted.keep_lines = true;
  // An empty file would be no configuration either.
  if (!count_line_ends(run, node.name, kConfigurationRole, label,
                       "the configuration cannot be read", counted, report,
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
  // The fields of the lines read, each ended by CR LF: a CR, or CR LF, ends a field as it ends
  // a line, and what a line holds (LFs, commas, quotes) is as the file holds it, so the count is
  // the file's without reading it again.
  std::vector<std::string> fields;
  const bool read =
      without_failure(report, label, "the configuration cannot be read",
                      textio::kInputPastEndOfFile, [&] { fields = fields_of(counted.lines_read); });
  if (const std::string problem = line_end_problem(counted.lines, counted.feeds);
      !problem.empty()) {
    // Lines of LF alone that the door still reads as the same entries, as a file of one line
    // with commas: the mend changes nothing the door uses.
    const bool same_entries =
        read && used_entries_alike(fields, fields_of(with_cr_lf(counted.lines_read)));
    report.add(label,
               "the configuration: " + problem +
                   (same_entries ? "; the door still reads the same seven entries from it" : ""),
               convert_line_ends(node.argument), same_entries ? Kind::hint : Kind::problem);
  }
  if (!read) return false;
  // A last line ended by LF alone is read to the end of the file, and the CR LF put after it
  // above is none of the file's: what it makes of an empty field after the last entry, the door
  // never reads.
  const std::string& text = counted.lines_read;
  const bool ends_in_feed =
      text.ends_with("\n\r\n") && (text.size() == 3 || text[text.size() - 4] != '\r');
  while (ends_in_feed && fields.size() > kConfigurationEntries &&
         fields.back().find_first_not_of("\r\n ") == std::string::npos) {
    fields.pop_back();
  }
  const int entries = static_cast<int>(fields.size());
  // Seven fields, but the last meets the end of the file with no line end after it: the door's
  // read of it stops there.
  if (entries >= kConfigurationEntries && node.failure &&
      node.failure->number == textio::kInputPastEndOfFile &&
      node.failure->role == kConfigurationRole) {
    report.add(label,
               "the configuration's last entry has no line end after it: the door's read of it "
               "meets the end of the file and stops with \"Input past end of file\"",
               end_last_line(node.argument));
    return false;
  }
  if (entries < kConfigurationEntries) {
    report.add(label,
               "the configuration holds " + std::to_string(entries) +
                   (entries == 1 ? " entry" : " entries") +
                   ", not seven: the door stops with \"Input past end of file\"",
               "write seven entries, one per line (entries 4, 6 and 7 may be empty)");
    return false;
  }
  // Seven entries, but the lockout flag one or two places late: a comma in a path and a line
  // too few make seven again, and the door reads entry 5 only.
  if (entries == kConfigurationEntries && !lockout_flag_on(fields[4])) {
    for (const std::size_t entry : {6, 7}) {
      if (!lockout_flag_on(fields[entry - 1])) continue;
      report.add(label,
                 "the configuration's entry " + std::to_string(entry) + " holds " +
                     quoted(fields[entry - 1]) +
                     ", the lockout flag moved from entry 5, where the door reads it: lockout "
                     "mode is off; a comma in a path or an extra line before it moves it so",
                 "write seven entries, one per line, the lockout flag fifth, with no comma in a "
                 "path: a DOS name cannot hold one");
      break;
    }
  }
  if (entries > kConfigurationEntries) {
    // Lockout mode meant off however the fields moved: every field from entry 5 on is empty, N
    // or n. A path the door uses (entry 1 or 2) that held the extra comma would be refused by
    // the door as a bad file name whatever it read, so only the lockout flag can be moved to
    // harm here.
    const bool lockout_off_anyhow =
        std::all_of(fields.begin() + 4, fields.end(),
                    [](const std::string& f) { return f.empty() || f == "N" || f == "n"; });
    report.add(label,
               "the configuration holds " + std::to_string(entries) +
                   " entries, not seven: the door reads only the first seven, so a comma in a "
                   "path or an extra line may have moved an entry" +
                   (lockout_off_anyhow ? "; lockout mode stays off wherever it moved" : ""),
               "write seven entries, one per line, with no comma in a path: a DOS name cannot "
               "hold one",
               lockout_off_anyhow ? Kind::hint : Kind::problem);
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

// A phone the host let the caller type freely, which the door's phone form would write
// nnn-nnn-nnnn: a second account with the same phone typed another way has another key. The
// caller's phone is as the door took it, so a check with the door's --phone-form finds none.
void check_free_form_phone(const std::string& where, const Caller& caller, Report& report) {
  const std::string& phone = caller.home_phone;
  const std::string dashed = in_phone_form(phone, PhoneForm::dashed);
  if (dashed == phone) return;
  report.add(where + ":" + std::to_string(kHomePhoneLine),
             "the home phone " + quoted(phone) +
                 " is written as the caller typed it: the host lets callers type their phone "
                 "freely, so a second account with " +
                 quoted(dashed) + " typed another way is not caught",
             phone_form_advice(), Kind::hint);
}

void check_drop_file(textio::Run& run, const std::string& label, const std::string& path,
                     const std::optional<Caller>& caller, Node& node, Report& report) {
  const std::string where = label + ": " + printable(path);
  node.drop_file =
      place_of(run, path, path.empty() ? label + ": entry 1" : where, "the drop file", report);
  if (!node.drop_file) return;
  // A missing drop file is the door's run's own failure, reported with the verdict.
  if (node.drop_file->place.lookup == textio::Lookup::file_missing) return;
  if (node.drop_as_logon_copy) {
    report.add(where,
               "the drop file is judged as twincatch-logon hands it to the door, every line "
               "ended by CR LF, since " +
                   node.logon->recipe + " runs twincatch-logon for " + node.label,
               "", Kind::hint);
  }
  LineEnds counted;
  counted.keep_line = kTimesOnLine;
  if (!count_line_ends(run, path, kDropFileRole, where, "the drop file cannot be read", counted,
                       report))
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
  if (caller) {
    check_free_form_phone(where, *caller, report);
    check_home_phone(where, *caller, report);
  }
}

// The names twincatch-lockout-copy held back for review from the list at `list` (a host path):
// the lines of its review file beside it, LIST.review, in any letter case.
std::vector<std::string> held_for_review(textio::host::Host& host, const std::string& list,
                                         std::string& review_name) {
  const std::string folder = host.folder_of_path(list);
  const std::string_view list_name = last_part(list);
  const std::optional<std::string> review =
      entry_in_any_case(host, folder, std::string(list_name) + ".review");
  if (!review) return {};
  const std::optional<std::string> bytes = host_file_bytes(host, *review, std::size_t{16} << 20);
  if (!bytes) return {};
  review_name = std::string(last_part(*review));
  std::vector<std::string> names;
  for (const std::string_view line : parts_at_line_feeds(*bytes)) {
    names.emplace_back(line.ends_with('\r') ? line.substr(0, line.size() - 1) : line);
  }
  return names;
}

void check_lockout_entries(textio::Run& run, const std::string& label, std::string_view path,
                           const Place& place, Report& report) {
  const std::string file = label + ": " + printable(path) + ":";
  std::string review;
  const std::vector<std::string> held = held_for_review(run.host(), place.place.host_path, review);
  std::uint64_t at = 1;
  without_failure(
      report, file + "1", "the lockout list cannot be read", textio::kInputPastEndOfFile, [&] {
        each_line(run, path, kLockoutListRole, at, [&](std::string_view line, long) {
          const std::vector<std::string_view> parts = parts_at_line_feeds(line);
          for (std::size_t i = 0; i < parts.size(); ++i) {
            const NamePatterns patterns = name_patterns(parts[i]);
            if (!patterns.any()) continue;
            const bool held_back =
                std::any_of(held.begin(), held.end(), [&](const std::string& name) {
                  return textio::same_but_ascii_case(name, parts[i]);
                });
            if (held_back) {
              report.add_line(file + std::to_string(at + i),
                              "the entry " + quoted(parts[i]) + " " + describe(patterns) +
                                  ": twincatch-lockout-copy held it back for "
                                  "review in " +
                                  printable(review) +
                                  ", so no host's name filter got it from the copy",
                              "", Kind::hint);
              continue;
            }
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
std::optional<Place> check_written_file(textio::Run& run, const Node& node, std::string_view path,
                                        std::string_view entry, std::string_view role,
                                        Report& report) {
  const std::string where =
      path.empty() ? node.label + ": " + std::string(entry) : node.label + ": " + printable(path);
  std::optional<Place> place = place_of(run, path, where, role, report);
  if (place) {
    check_writable(run, *place, where, role, report);
    check_created_name(*place, where, role, report);
  }
  return place;
}

}  // namespace

void check_node(textio::Run& run, Node& node, const std::optional<std::string>& drop_file,
                const FirstLines& first_lines, std::set<std::string>& lockout_lists,
                Report& report) {
  if (!check_configuration_file(run, node, report) || !node.outcome.configuration) {
    report_verdict(node, first_lines, drop_file.has_value(), report);
    return;
  }
  const Configuration& configuration = *node.outcome.configuration;
  check_lockout_flag(node, configuration, report);
  if (node.logon && !reads_logon_copy(node)) {
    report.add(node.label + ": entry 1",
               "the drop file " + quoted(configuration.drop_file_path) +
                   " is not the copy twincatch-logon makes for this node: " + node.logon->recipe +
                   " runs it with the copy " + quoted(node.logon->copy) +
                   ", so the door never reads the DOOR.SYS the host writes for a call",
               "write " + printable(node.logon->copy) + " in entry 1");
  }
  check_drop_file(run, node.label, drop_file.value_or(configuration.drop_file_path),
                  node.outcome.caller, node, report);
  node.notice_file = check_written_file(run, node, configuration.notice_file_path, "entry 2",
                                        "the notice file (entry 2)", report);
  const std::string& lockout = configuration.lockout_list_path;
  std::optional<Place> lockout_place;
  if (lockout_mode_on(configuration)) {
    lockout_place =
        check_written_file(run, node, lockout, "entry 3", "the lockout list (entry 3)", report);
  } else if (!lockout.empty()) {
    // Not written with lockout mode off, but a host may still read an old one.
    failure_of([&] { lockout_place = Place{textio::locate_name(run, lockout), {}}; });
  }
  if (lockout_place && lockout_place->exists() &&
      lockout_lists.insert(lockout_place->place.name.dos_path).second) {
    check_lockout_entries(run, node.label, lockout, *lockout_place, report);
  }
  report_verdict(node, first_lines, drop_file.has_value(), report);
}

}  // namespace door::check
