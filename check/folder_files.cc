// The register and the catch log of the folder the door runs in.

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
#include "door/records.h"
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

// A catch record as the door writes it: "<name> a.k.a., <alias> using <phone> got caught on
// mm-dd at hh:mm".
struct CatchRecord {
  std::string user_name;
  std::string home_phone;
};

std::optional<CatchRecord> catch_record(std::string_view line) {
  const std::optional<door::CatchRecordSeen> seen = door::read_catch_record(line);
  if (!seen) return std::nullopt;
  return CatchRecord{std::string(seen->user_name), std::string(seen->home_phone)};
}

struct CatchLog {
  std::vector<CatchRecord> records;
};

void read_catch_log(textio::Run& run, CatchLog& log, Report& report) {
  const std::string where(kCaughtLogName);
  std::uint64_t at = 1;
  without_failure(report, where, "reading the catch log", textio::kInputPastEndOfFile, [&] {
    each_line(run, kCaughtLogName, "caught.log", at, [&log](std::string_view line, long) {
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
                 std::string(kCaughtLogName) +
                 " and their names off the lockout list and out of the host's name filter they "
                 "were copied into (Synchronet: text/name.can; WWIV: trashcan.txt)");
}

// The register's folder, when the door's user may not make a file in it: the door needs that
// only to create a file, but a command that creates the register (touch) or rewrites one of
// its files (sed -i, iconv and mv) makes a new file there, so the folder is mended before them.
void check_register_folder(textio::Run& run, const Place& place, Report& report) {
  textio::host::Host& system = run.host();
  const std::string folder = folder_of(run, place.place);
  if (system.write_access(system.path_in(folder, "twincatch-check.probe")) !=
      textio::host::kAccessDenied) {
    return;
  }
  const std::optional<std::string> command =
      make_folder_writable(folder, system.other_owner(folder), acting_user_name());
  if (!command) return;
  report.add(
      std::string(kRegisterName),
      "the register's folder " + printable(folder) +
          " is not writable: the door needs that only to create a file there, but a command "
          "that creates the register or rewrites one of its files needs it too",
      "make it writable for the user the door runs as before any such command (" + *command + ")",
      Kind::hint);
}

}  // namespace

void check_folder_files(textio::Run& run, const std::vector<std::string>& phones,
                        const HostForm& host, FirstLines& first_lines, Report& report) {
  const std::string register_where(kRegisterName);
  CatchLog log;
  const std::string log_where(kCaughtLogName);
  if (const std::optional<Place> place =
          place_of(run, kCaughtLogName, log_where, "the catch log", report)) {
    check_writable(run, *place, log_where, "the catch log", report);
    if (place->exists()) read_catch_log(run, log, report);
  }
  for (const CatchRecord& record : log.records) first_lines[record.home_phone];
  for (const std::string& phone : phones) first_lines[phone];
  if (const std::optional<Place> place =
          place_of(run, kRegisterName, register_where, kRegisterRole, report)) {
    check_register_folder(run, *place, report);
    if (place->place.lookup == textio::Lookup::file_missing) {
      report.add(register_where,
                 "the register does not exist in this folder (" + place->folder(run) +
                     "): every run stops with \"File not found\"",
                 "create an empty one here before the first call (" +
                     create_empty_file(kRegisterName) +
                     // Made by an administrator, it would be theirs, and the door's user could
                     // not append to it.
                     (acting_as_administrator() ? ", as the user the door runs as" : "") + ")");
    } else {
      check_writable(run, *place, register_where, kRegisterRole, report);
      const std::string& found = place->place.host_path;
      // Beside another spelling, the advice keeps this one, with the other's lines after its
      // own: the commands act on it, at the lines as numbered now.
      const std::string file = found.substr(found.find_last_of("/\\") + 1);
      check_register_lines(run, report, first_lines, host, file, found, place->join_later);
    }
  }
  check_own_catches(log, first_lines, report);
}

}  // namespace door::check
