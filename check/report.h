#pragma once
// The findings of one check as they are made, and the one place where a failure that the door's
// own code raised becomes something the checker can report.

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "check/check.h"
#include "textio/failure.h"

namespace door::check {

class Report {
 public:
  explicit Report(const FindingSink& sink) : sink_(sink) {}

  // A finding about a file or a setting; a configuration named twice says the same of the
  // files the two share only once.
  void add(std::string where, std::string problem, std::string action, Kind kind = Kind::problem) {
    if (!said_.insert(where + '\n' + problem).second) return;
    add_line(std::move(where), std::move(problem), std::move(action), kind);
  }
  // A finding about one line of a file that is read once: never the same twice.
  void add_line(std::string where, std::string problem, std::string action,
                Kind kind = Kind::problem) {
    const Finding finding{std::move(where), std::move(problem), std::move(action), kind};
    if (kind == Kind::problem) ++tally_.problems;
    if (kind == Kind::hint) ++tally_.hints;
    sink_(finding);
  }
  void count_failed_run() { ++tally_.runs_failed; }
  // Files a finding has already told how to make writable: a verdict that the door stops on one
  // points there rather than give other advice.
  std::set<std::string> refused_files;
  const Tally& tally() const { return tally_; }

 private:
  const FindingSink& sink_;
  std::set<std::string> said_;
  Tally tally_;
};

// What a failure of the door's code said: its number and the step and file it names.
struct FailureSeen {
  int number = 0;
  std::string step;  // as the door names it: "opening the drop file"
  std::string role;  // the file's role (door/facts.h): "the drop file"; "" for no file
  textio::FileUse use = textio::FileUse::opening;
  std::string context;  // "reading the drop file "DOOR.SYS" (/bbs/DOOR.SYS)", or ""
  std::string detail;   // what about the file made it fail, when the door says (or "")
};

// Runs `work`, which reads with the door's code (or is the door's run); the failure it raises,
// if any. The checker's only catch of a failure, beside its entry point's.
template <typename Work>
std::optional<FailureSeen> failure_of(Work work);

// "the door stops with "File not found""
std::string stops_with(int failure_number);

// What to do when the door's own code stops with `failure_number` on a file.
std::string action_for_failure(int failure_number);

// Runs `work`; a failure is reported at `where` as "<what>: the door stops with ..." and the
// answer is false. `quiet` is a failure number that is no finding here (0 for none): the end of
// a file read to its end.
template <typename Work>
bool without_failure(Report& report, const std::string& where, std::string_view what, int quiet,
                     Work work) {
  const std::optional<FailureSeen> failure = failure_of(work);
  if (!failure || failure->number == quiet) return true;
  report.add(where, std::string(what) + ": " + stops_with(failure->number),
             action_for_failure(failure->number));
  return false;
}

}  // namespace door::check

#include "textio/failure_context.h"

template <typename Work>
std::optional<door::check::FailureSeen> door::check::failure_of(Work work) {
  try {
    work();
    return std::nullopt;
  } catch (const textio::Failure& failure) {
    return FailureSeen{failure.number,
                       failure.context.step,
                       failure.context.role,
                       failure.context.use,
                       textio::context_text(failure.context),
                       failure.context.detail};
  }
}
