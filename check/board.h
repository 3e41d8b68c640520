#pragma once
// The board walk of twincatch-check, file by file: where names lead (places.cc), the folder's own
// files (folder_files.cc), each node's files (node_files.cc) and the door's verdict on them
// (verdict.cc); check.cc puts them together.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_rules.h"
#include "check/name_checks.h"
#include "check/register_pass.h"
#include "check/report.h"
#include "door/run.h"
#include "textio/kept_writes_host.h"
#include "textio/name_place.h"

namespace door::check {

// Where a name the door opens leads, and how it is shown in findings.
struct Place {
  textio::NamePlace place;
  bool exists() const { return place.lookup == textio::Lookup::found; }
  std::string shown() const { return printable(place.host_path); }
  std::string folder(textio::Run& run) const { return printable(folder_of(run, place)); }
  // The register's other spelling beside it: its finding, said among the register's own, since
  // its command appends the other's lines after the lines they name.
  std::optional<JoinAfter> join_later;
};

// The copy of the host's DOOR.SYS that twincatch-logon makes for a node on each call, as a
// recipe file in the configuration's folder shows it.
struct LogonCopy {
  std::string recipe;  // the file with the line: "install-xtrn.ini", "logon"
  std::string copy;    // the copy's path as that line gives it for this node: "door1.sys"
};

struct Node {
  std::string label;
  std::string argument;  // as given, for the commands of the advice
  std::string name;      // as the door takes its command tail
  std::optional<Place> drop_file;
  std::optional<Place> notice_file;
  RunOutcome outcome;
  std::optional<FailureSeen> failure;  // where the door's run stopped
  std::string times_on;                // DOOR.SYS line 16: the caller's calls so far
  std::optional<LogonCopy> logon;      // the node's drop file comes through twincatch-logon
  bool drop_as_logon_copy = false;     // --drop's file judged as twincatch-logon's copy of it
  // The caller's phone as the host gives it once it writes phones as the findings advise.
  std::string phone_as_advised;
};

// --- places.cc: where a name leads ---------------------------------------------------------

// Finds where `name` leads as an open does; a name that leads nowhere is a finding.
std::optional<Place> place_of(textio::Run& run, std::string_view name, const std::string& where,
                              std::string_view role, Report& report);

// A file the door writes: it must take writing where it is, or be creatable where it is not.
void check_writable(textio::Run& run, const Place& place, const std::string& where,
                    std::string_view role, Report& report);

// A file the door creates under the name it resolves to: a last part longer than 8.3 is cut.
void check_created_name(const Place& place, const std::string& where, std::string_view role,
                        Report& report);

// Whether two names lead to one file on the host.
bool same_file(textio::Run& run, const Place& a, const Place& b);

// The last part of a DOS path.
std::string_view last_part(std::string_view path);

// --- recipes.cc: how the host starts the door, from the board's own files -------------------

// The twincatch-logon line that a recipe file beside the node's configuration (Synchronet's
// install-xtrn.ini, a logon script) holds for it.
std::optional<LogonCopy> logon_copy_of(textio::Run& run, const Node& node);

// Whether entry 1 of the node's configuration is the copy twincatch-logon makes.
bool reads_logon_copy(const Node& node);

// The bytes of the host file `path`, up to `limit` of them; nullopt when it cannot be read.
std::optional<std::string> host_file_bytes(textio::host::Host& host, const std::string& path,
                                           std::size_t limit);

// The entry of `folder` named `name` in any letter case, as a host path; nullopt for none.
std::optional<std::string> entry_in_any_case(textio::host::Host& host, const std::string& folder,
                                             std::string_view name);

// DOOR.SYS as twincatch-logon hands it to the door: each line ended by one CR LF, a CR before
// its LF taken off first, a last line without a line end given one.
std::string as_logon_copies(std::string_view bytes);

// --- folder_files.cc: the register and the catch log -----------------------------------------

void check_folder_files(textio::Run& run, const std::vector<std::string>& phones,
                        const HostForm& host, FirstLines& first_lines, Report& report);

// --- node_files.cc: one node's configuration and the files it names ------------------------

// Everything about the node's files, then the door's verdict; `lockout_lists` holds the lists
// already read for other nodes.
void check_node(textio::Run& run, Node& node, const std::optional<std::string>& drop_file,
                const FirstLines& first_lines, std::set<std::string>& lockout_lists,
                Report& report);

// --- verdict.cc: what the door does now --------------------------------------------------------

// The door itself, run now over the node's files with its writes kept in memory, with the
// door's options the check was given.
void run_door(textio::Run& run, Node& node, const CheckOptions& options,
              textio::KeptWritesHost& kept);

void report_verdict(const Node& node, const FirstLines& first_lines, bool drop_given,
                    Report& report);

}  // namespace door::check
