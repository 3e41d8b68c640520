/*
 * Runs the whole check of a board and words its findings, its summary and the advice for each
 * failure. check_board first runs the door for each configuration over a host that keeps writes in
 * memory, and collects the callers' phones. The register and the other files of the folder are
 * then checked against all those phones at once, which fills `first_lines` for the check of each
 * node that follows. Comparing the nodes with each other comes last. The functions after
 * check_board only turn codes and counts into text.
 */
#include "check/check.h"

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

// `drop_file_given`: one drop file (--drop) stands for every node's, so sharing it is no fault.
void check_sharing(textio::Run& run, const std::vector<Node>& nodes, bool drop_file_given,
                   Report& report) {
  // Each pair is compared once and the finding goes to the later node. Three nodes on one file
  // give three findings: one for the second node and two for the third. A node whose place is not
  // set is passed over.
  for (std::size_t later = 1; later < nodes.size(); ++later) {
    for (std::size_t earlier = 0; earlier < later; ++earlier) {
      const Node& a = nodes[earlier];
      const Node& b = nodes[later];
      if (!drop_file_given && a.drop_file && b.drop_file &&
          same_file(run, *a.drop_file, *b.drop_file)) {
        report.add(b.label,
                   "its drop file " + b.drop_file->shown() + " is also the drop file of " +
                       a.label + ": each node checks the other's callers",
                   "give each node its own drop-file path (one configuration per node)");
      }
      if (a.notice_file && b.notice_file && same_file(run, *a.notice_file, *b.notice_file)) {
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
    // A run that gave no caller or no configuration has no phone to judge, so the next node is
    // tried.
    if (!node.outcome.caller || !node.outcome.configuration) continue;
    const std::string& phone = node.outcome.caller->home_phone;
    const std::string where =
        node.label + ": " +
        printable(drop_file.value_or(node.outcome.configuration->drop_file_path)) + ":" +
        std::to_string(kHomePhoneLine);
    const std::string form = phone_form(phone);
    // "214-555-0199" has 12 characters and ten digits, so its form is taken over. "(214)555-0199"
    // has 13, so `form` keeps the value HostForm starts with.
    if (static_cast<long>(phone.size()) == kKeyLength &&
        std::count(form.begin(), form.end(), 'n') == 10) {
      host.form = form;
      host.seen_in = where;
    } else {
      host.seen_in = where + ", once the host writes phones as advised";
    }
    // The first node with a caller decides for the whole board; later nodes are not consulted even
    // if their phones look different.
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
  std::vector<Node> nodes;
  std::vector<std::string> phones;
  // The file given with --drop, for a node whose drop file twincatch-logon copies from the
  // host's: the door reads it as twincatch-logon hands it on.
  std::optional<std::pair<std::string, std::string>> logon_copy;
  auto given_as_logon_copy = [&](const Node& node) {
    // `logon_copy` can be dereferenced here because `drop_as_logon_copy` is set only while it
    // holds a value, and it is never cleared afterwards. Nodes may differ in this, so the call is
    // repeated before each node's run and again before its file check.
    kept.read_as(node.drop_as_logon_copy ? logon_copy->first : "",
                 node.drop_as_logon_copy ? logon_copy->second : "");
  };
  for (const std::string& argument : options.configurations) {
    // The values follow the order of Node's members, so a member added or moved there has to be
    // matched here.
    Node node{printable(argument),
              argument,
              textio::command_tail_from(argument),
              {},
              {},
              {},
              {},
              {},
              {},
              false,
              {}};
    node.logon = logon_copy_of(run, node);
    if (options.drop_file && node.logon) {
      // reads_logon_copy looks at entry 1 of the configuration, which the door's run has not read
      // yet at this point, so it is read ahead of that run.
      std::optional<Configuration> configuration;
      // The failure is not reported here: `configuration` stays empty, and the door's own run
      // below meets the same file.
      failure_of([&] { configuration = read_configuration(run, node.name); });
      // The read ahead uses the same `run` as the door, which should not find channels left open
      // by it.
      textio::close_all_channels(run);
      node.outcome.configuration = configuration;
      if (!logon_copy && reads_logon_copy(node)) {
        failure_of([&] {
          const textio::NamePlace given = textio::locate_name(run, *options.drop_file);
          // At most 1,048,576 bytes are read, and a name that leads to no file gives no bytes and
          // so no copy.
          const std::optional<std::string> bytes =
              given.lookup == textio::Lookup::found
                  ? host_file_bytes(kept, given.host_path, std::size_t{1} << 20)
                  : std::nullopt;
          // A copy is kept only when it differs from the file. "COM1:" LF becomes "COM1:" CR LF
          // and is kept; a file whose lines all end in one CR LF is read as it stands, and
          // `drop_as_logon_copy` stays false.
          if (bytes && as_logon_copies(*bytes) != *bytes) {
            logon_copy.emplace(given.host_path, as_logon_copies(*bytes));
          }
        });
      }
      node.drop_as_logon_copy = logon_copy && reads_logon_copy(node);
      // Takes out the configuration lent to reads_logon_copy, so that the outcome holds only what
      // the door's run puts there.
      node.outcome = {};
    }
    given_as_logon_copy(node);
    run_door(run, node, options, kept);
    if (node.outcome.caller) phones.push_back(node.outcome.caller->home_phone);
    nodes.push_back(std::move(node));
  }
  kept.read_as("", "");
  // Needs the outcomes of all runs, and has to come before the loop below, which writes phones in
  // the form it finds.
  const HostForm host = host_form_of(nodes, options.drop_file);
  for (Node& node : nodes) {
    if (!node.outcome.caller) continue;
    const std::string& phone = node.outcome.caller->home_phone;
    const std::optional<std::string> digits = ten_digits(phone);
    // Without ten digits there is no phone to rewrite, and `phone_as_advised` stays empty.
    if (!digits) continue;
    // A phone of the key's length is kept as given. With the form nnn-nnn-nnnn, "(214)555-0199"
    // becomes "214-555-0199".
    node.phone_as_advised =
        static_cast<long>(phone.size()) == kKeyLength ? phone : written_in(host.form, *digits);
    // Added beside the phone as the host gives it now, so the register is searched for both. A
    // phone that needed no change is in the list twice.
    phones.push_back(node.phone_as_advised);
  }
  FirstLines first_lines;
  // Has to run before the check_node loop, which takes `first_lines` as const and relies on what
  // was put in it here.
  check_folder_files(run, phones, host, first_lines, report);
  std::set<std::string> lockout_lists;
  for (Node& node : nodes) {
    given_as_logon_copy(node);
    check_node(run, node, options.drop_file, first_lines, lockout_lists, report);
  }
  kept.read_as("", "");
  check_sharing(run, nodes, options.drop_file.has_value(), report);
  return report.tally();
}

// A hint with an action reads "WHERE: hint: PROBLEM -- ACTION". Kinds other than hint and verdict
// get no prefix, and an empty action leaves out the dashes too.
std::string finding_line(const Finding& finding) {
  std::string line = finding.where + ": ";
  if (finding.kind == Kind::hint) line += "hint: ";
  if (finding.kind == Kind::verdict) line += "the door now: ";
  line += finding.problem;
  if (!finding.action.empty()) line += " -- " + finding.action;
  return line;
}

std::string summary_line(std::size_t configurations, const Tally& tally, bool as_root) {
  // Door runs that failed count as problems: one problem and one failed run over two
  // configurations give "2 configurations checked: 2 problems".
  const std::size_t problems = tally.problems + tally.runs_failed;
  const std::size_t hints = tally.hints;
  auto counted = [](std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
  };
  std::string line =
      "twincatch-check: " + counted(configurations, "configuration", "configurations") +
      " checked: ";
  // Hints do not count as problems, so a line can say "no problem, 1 hint".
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
    // Both failures get the same advice, since both are put down to a line that reaches the
    // reader's limit.
    case textio::kIllegalFunctionCall:
    case textio::kOutOfStringSpace:
      return "a line of 32,767 characters or more: end its lines with CR LF";
    case textio::kInputPastEndOfFile:
      // "Above" relies on check_node giving the door's verdict after its findings about the node's
      // files.
      return "see the findings about this file above";
    default:
      return "see the failure table in twincatch(1)";
  }
}

}  // namespace door::check
