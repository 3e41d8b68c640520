// The fault sweep in this process over the in-memory host, on both builds: every counted host
// call of a run (tests/support/memory_host.h) refused in turn (four refusals), or the run
// stopped there as a kill stops it, for a new user, a catch and a lockout, with short records and
// with records longer than a disk block. After each run no file holds a torn, mixed or lost line, a
// refused run names its failure, nothing is left open or beside the files (but a killed run's
// notice replacement), and the next run on the node is right. Each row prints its figures.

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "tests/support/door_case.h"
#include "tests/support/door_texts.h"
#include "tests/support/memory_host.h"
#include "tests/support/memory_run.h"
#include "tests/support/node.h"
#include "tests/support/rows.h"
#include "tests/support/sweep_states.h"

namespace twincatch_test {
namespace {

constexpr const char* kNode = "/node";

struct MemorySweepCase {
  std::string name;
  SweepKind kind;
  bool long_records;
  bool stop;  // a kill at each call, else a refusal
  textio::host::Error refusal = textio::host::kGeneralFailure;
};
void PrintTo(const MemorySweepCase& c, std::ostream* out) { *out << c.name; }

void set_up(MemoryHost& memory, const Files& files) {
  memory.set_current_folder(kNode);
  for (const auto& [name, bytes] : files) memory.add_file(std::string(kNode) + "/" + name, bytes);
}

// The memory host's clock, 14:05 on 03-07, is the stamps' default.
const Stamps kRunStamps{};

// How many of the run's files are done, or -1 with the reason when one holds neither its old
// bytes nor its whole new ones, a later one is done before an earlier, or a file is left beside.
int steps_done(const Files& now, const MemorySweepCase& c, const SweepStates& states,
               std::string* why) {
  int done = 0;
  bool gap = false;
  for (const std::string& name : sweep_written_in_order(c.kind)) {
    const auto found = now.find(name);
    const std::string bytes = found == now.end() ? "(none)" : found->second;
    if (bytes == states.after.at(name)) {
      if (gap) {
        *why = name + " written after an earlier file was not";
        return -1;
      }
      ++done;
    } else if (bytes == states.before.at(name)) {
      gap = true;
    } else {
      *why = name + " holds " + std::to_string(bytes.size()) + " bytes, neither before nor after";
      return -1;
    }
  }
  for (const auto& [name, bytes] : now) {
    if (states.before.count(name) != 0) continue;
    if (!c.stop || !is_left_replacement(name)) {
      *why = "left " + name + " behind";
      return -1;
    }
  }
  return done;
}

// One run with the fault at `call`; the reason it is wrong, or "" when it is right.
std::string run_with_fault(const MemorySweepCase& c, std::uint64_t call) {
  const Caller caller = sweep_caller(c.long_records);
  const SweepStates states = sweep_states(c.kind, caller, kRunStamps);
  MemoryHost memory;
  set_up(memory, states.before);
  if (c.stop) {
    memory.stop_at_call(call);
  } else {
    memory.refuse_call(call, c.refusal);
  }
  const MemoryRun first = run_door_in_memory(memory, "door.cfg");
  const Files now = memory.files_under(kNode);
  std::string why;
  const int done = steps_done(now, c, states, &why);
  if (done < 0) return why;
  const int all = static_cast<int>(sweep_written_in_order(c.kind).size());
  if (c.stop && !first.stopped) return "not stopped";
  if (!c.stop) {
    if (first.stopped) return "stopped without a stop";
    if (memory.open_handles() != 0) return "files left open";
    // A run that stopped short names its failure; a catch's lines for the sysop are no report.
    const std::string error = without_catch_lines(memory.standard_error_bytes());
    if (done < all && (first.failure == 0 || !error.starts_with("twincatch: "))) {
      return "stopped short without a failure named: " + error;
    }
    if (first.failure != 0 && !error.starts_with("twincatch: ")) return "a failure not named";
  }

  // The next run on the node's files: a new user recorded once, or caught with every file whole.
  MemoryHost next;
  set_up(next, now);
  const MemoryRun again = run_door_in_memory(next, "door.cfg");
  if (again.failure != 0 || again.stopped ||
      without_catch_lines(next.standard_error_bytes()) != "") {
    return "the next run: " + next.standard_error_bytes();
  }
  const Files after = next.files_under(kNode);
  if (c.kind == SweepKind::new_user) {
    if (after.at("numbers.dat") != states.after.at("numbers.dat")) {
      return "the next run left numbers.dat wrong";
    }
    return "";
  }
  for (const auto& [name, bytes] : sweep_after_next_catch(c.kind, caller, kRunStamps, done)) {
    if (after.at(name) != bytes) return "the next run left " + name + " wrong";
  }
  return "";
}

class FaultSweepInMemory : public ::testing::TestWithParam<MemorySweepCase> {};

TEST_P(FaultSweepInMemory, LeavesNoTornLineAndTheNextRunRight) {
  const MemorySweepCase& c = GetParam();
  const SweepStates states = sweep_states(c.kind, sweep_caller(c.long_records), kRunStamps);
  MemoryHost whole;
  set_up(whole, states.before);
  ASSERT_EQ(run_door_in_memory(whole, "door.cfg").failure, 0);
  std::string why;
  ASSERT_EQ(steps_done(whole.files_under(kNode), c, states, &why),
            static_cast<int>(sweep_written_in_order(c.kind).size()))
      << why;
  const std::uint64_t calls = whole.calls();
  ASSERT_GT(calls, 20u);
  long wrong = 0;
  for (std::uint64_t call = 1; call <= calls; ++call) {
    why = run_with_fault(c, call);
    if (!why.empty()) {
      ++wrong;
      ADD_FAILURE() << c.name << ", fault at call " << call << ": " << why;
    }
  }
  std::cout << "fault sweep in memory: " << c.name << ": " << calls << " runs, " << wrong
            << " wrong\n";
}

std::vector<MemorySweepCase> memory_sweep_cases() {
  std::vector<MemorySweepCase> cases;
  for (const auto& [kind, kind_name] : {std::pair{SweepKind::new_user, "new user"},
                                        {SweepKind::caught, "catch"},
                                        {SweepKind::lockout, "lockout"}}) {
    for (const bool long_records : {false, true}) {
      const std::string name = std::string(kind_name) + (long_records ? ", long records, " : ", ");
      // An I/O error, a full disk, a refused access and another program's use: each takes the
      // door down another road (a failure, a retry, a write-only open, a wait).
      for (const auto& [refusal, refusal_name] :
           {std::pair{textio::host::kGeneralFailure, "each call refused (I/O error)"},
            {textio::host::kDiskFull, "each call refused (disk full)"},
            {textio::host::kAccessDenied, "each call refused (access denied)"},
            {textio::host::kSharingViolation, "each call refused (sharing violation)"}}) {
        cases.push_back({name + refusal_name, kind, long_records, false, refusal});
      }
      cases.push_back({name + "stopped at each call", kind, long_records, true});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Sweep, FaultSweepInMemory, ::testing::ValuesIn(memory_sweep_cases()),
                         RowName());

}  // namespace
}  // namespace twincatch_test
