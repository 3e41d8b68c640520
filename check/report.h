#pragma once
// The findings of one check as they are made, and the one place where a failure the door's own
// code raised on a file becomes a finding.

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
  void add(std::string where, std::string problem, std::string action, bool hint = false) {
    if (!said_.insert(where + '\n' + problem).second) return;
    add_line(std::move(where), std::move(problem), std::move(action), hint);
  }
  // A finding about one line of a file that is read once: never the same twice.
  void add_line(std::string where, std::string problem, std::string action, bool hint = false) {
    const Finding finding{std::move(where), std::move(problem), std::move(action), hint};
    ++(hint ? tally_.hints : tally_.problems);
    sink_(finding);
  }
  const Tally& tally() const { return tally_; }

 private:
  const FindingSink& sink_;
  std::set<std::string> said_;
  Tally tally_;
};

// "the door stops with "File not found""
std::string stops_with(int failure_number);

// What to do when the door's own code stops with `failure_number` on a file.
std::string action_for_failure(int failure_number);

// Runs `work`, which reads with the door's code; a failure it raises is reported at `where()`
// as "<what>: the door stops with ..." and the answer is false. `quiet` is a failure number
// that is no finding here (0 for none): the end of a file read to its end. The checker's only
// catch of a failure, beside the entry point.
template <typename Where, typename Work>
bool without_failure(Report& report, Where where, std::string_view what, int quiet, Work work) {
  try {
    work();
    return true;
  } catch (const textio::Failure& failure) {
    if (failure.number == quiet) return true;
    report.add(where(), std::string(what) + ": " + stops_with(failure.number),
               action_for_failure(failure.number));
    return false;
  }
}

}  // namespace door::check
