// What the door does now for the caller in the node's drop file, from its own run.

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

// The door itself, run now over the node's files with its writes kept in memory.
void run_door(textio::Run& run, Node& node, const CheckOptions& options,
              textio::KeptWritesHost& kept) {
  node.failure = failure_of(
      [&] { run_on(run, node.name, options.drop_file, node.outcome, options.phone_form); });
  textio::close_all_channels(run);
  kept.take_kept_writes();
  kept.take_console_text();
  kept.take_log_lines();
}

namespace {

std::string caller_shown(const Caller& caller) {
  return quoted(caller.user_name) + " with home phone " + quoted(caller.home_phone);
}

// " by numbers.dat:N" for the register line that catches `caller`, where the read found it.
std::string caught_at(const Caller& caller, const FirstLines& first_lines) {
  const auto found = first_lines.find(caller.home_phone);
  if (found == first_lines.end() || found->second.number == 0) return "";
  return " by " + std::string(kRegisterName) + ":" + std::to_string(found->second.number);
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
// Where a twincatch-logon line beside the configuration runs the door, entry 1 is the copy it
// makes for each call and removes after the door's run, or a file no call writes.
bool drop_file_missing(const Node& node, bool drop_given) {
  return !drop_given && node.failure && node.failure->number == textio::kFileNotFound &&
         node.failure->role == kDropFileRole && node.failure->use == textio::FileUse::opening &&
         node.outcome.configuration;
}

bool between_calls(const Node& node, bool drop_given) {
  if (!drop_file_missing(node, drop_given)) return false;
  if (node.logon) return reads_logon_copy(node);
  return is_drop_file_name(last_part(node.outcome.configuration->drop_file_path));
}

// Whether `text` is the new-user record of `caller`'s own first call, whatever form its phone
// is written in, and with the blanks a host wrote after the phone: "<phone> <name> of ...".
bool is_own_record(const Caller& caller, std::string_view text) {
  std::string_view after_phone = text.substr(leading_phone(text).size());
  while (after_phone.size() > 1 && after_phone[0] == ' ' && after_phone[1] == ' ') {
    after_phone.remove_prefix(1);
  }
  return after_phone.starts_with(std::string(kRecordAfterPhone) + caller.user_name +
                                 std::string(kRecordBeforeCity));
}

// The caller has called before and is caught by the record of their own first call, now or
// once the findings above are followed: the door runs at logon, where it catches every
// returning caller.
void check_returning_caller(const Node& node, const FirstLines& first_lines, Report& report) {
  const Caller& caller = *node.outcome.caller;
  std::uint64_t line = 0;
  bool now = false;
  const bool caught = node.outcome.caught && *node.outcome.caught;
  if (const auto found = first_lines.find(caller.home_phone);
      caught && found != first_lines.end() && found->second.number != 0) {
    const std::string& text = found->second.text;
    if (!text.starts_with(caller.home_phone) || !is_own_record(caller, text)) return;
    line = found->second.number;
    now = true;
  } else if (const auto later = first_lines.find(node.phone_as_advised);
             !node.phone_as_advised.empty() && later != first_lines.end() &&
             later->second.rewritten_number != 0 &&
             is_own_record(caller, later->second.rewritten_text)) {
    line = later->second.rewritten_number;
  } else {
    return;
  }
  long times_on = 0;
  for (const char c : node.times_on) {
    if (c < '0' || c > '9' || times_on > 1'000'000) return;
    times_on = times_on * 10 + (c - '0');
  }
  if (times_on < 2) return;
  const std::string path = node.outcome.configuration->drop_file_path;
  const std::string record = std::string(kRegisterName) + ":" + std::to_string(line);
  const bool lockout = lockout_mode_on(*node.outcome.configuration);
  report.add(node.label + ": " + printable(path) + ":" + std::to_string(kTimesOnLine),
             "the caller " + quoted(caller.user_name) + " is on their call " +
                 std::to_string(times_on) +
                 (now ? " and is caught by the new-user record of their own first call (" + record +
                            "): the door runs at logon, so it catches every returning caller" +
                            (lockout ? " and locks them out" : "")
                      : ", and the new-user record of their own first call (" + record +
                            ") catches them once the findings above are followed: the door "
                            "runs at logon, so it will then catch every returning caller" +
                            (lockout ? " and lock them out" : "")),
             "run the door once per new account, from the host's new-user event, never at "
             "every logon (" +
                 new_user_event_advice() + ")");
}

}  // namespace

void report_verdict(const Node& node, const FirstLines& first_lines, bool drop_given,
                    Report& report) {
  const RunOutcome& outcome = node.outcome;
  if (between_calls(node, drop_given)) {
    const std::string why =
        node.logon ? ": twincatch-logon, which " + node.logon->recipe +
                         " runs for this node, writes it for each call from the host's DOOR.SYS "
                         "and removes it after the door's run"
                   : ", as a host that writes it for each call leaves none between calls";
    report.add_line(node.label,
                    "not judged: there is no drop file " +
                        printable(outcome.configuration->drop_file_path) + " now" + why,
                    "check again with --drop and a DOOR.SYS the host wrote during a call",
                    Kind::verdict);
    return;
  }
  if (node.failure) {
    // Stopped on writing a catch: the catch itself may be of a returning caller.
    if (outcome.caller && outcome.caught && outcome.configuration) {
      check_returning_caller(node, first_lines, report);
    }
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
    if (drop_file_missing(node, drop_given) && node.logon) {
      action = "see the finding about entry 1 above";
    } else if (node.failure->number == textio::kFileNotFound &&
               node.failure->role == kDropFileRole &&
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
    check_returning_caller(node, first_lines, report);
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

}  // namespace door::check
