// The fault sweep: every file call of a run (tests/support/fault_shim.c counts them) fails in
// turn, or the run is killed there, or asked to end there (SIGTERM), for a new user, a catch and
// a lockout, with short records and with records longer than a disk block; and, through strace,
// the run is killed or asked to end at each of its system calls (a sample of them unless
// TWINCATCH_KILL_SWEEP=all). After each run no file holds a torn or mixed line, a run that
// stopped short said why, and the next run on the node is right. Each row prints its figures:
// runs, and the wrong ones among them.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/door_case.h"
#include "tests/support/door_texts.h"
#include "tests/support/node.h"
#include "tests/support/rows.h"
#include "tests/support/sweep_states.h"

namespace twincatch_test {
namespace {

using Kind = SweepKind;
enum class Act { fail, kill, term };

struct SweepCase {
  std::string name;
  Kind kind;
  bool long_records;
  Act act;
};
void PrintTo(const SweepCase& c, std::ostream* out) { *out << c.name; }

Caller caller_of(bool long_records) { return sweep_caller(long_records); }

using States = SweepStates;
States states_of(Kind kind, const Caller& caller) {
  return sweep_states(kind, caller, kMaskedStamps);
}

std::vector<std::string> written_in_order(Kind kind) { return sweep_written_in_order(kind); }

RunOptions options_for(const std::vector<std::string>& fault) {
  RunOptions options;
  options.environment = {std::string("LD_PRELOAD=") + TWINCATCH_FAULT_SHIM};
  options.environment.insert(options.environment.end(), fault.begin(), fault.end());
  return options;
}

// How many of the run's steps (files written in order) are done, or -1 when some file holds
// neither its old bytes nor its whole new ones, or a later file is done before an earlier.
int steps_done(const Node& node, Kind kind, const States& states, std::string* why) {
  int done = 0;
  bool gap = false;
  for (const std::string& name : written_in_order(kind)) {
    const std::string now = stamps_masked(node.read_file(name));
    if (now == stamps_masked(states.after.at(name))) {
      if (gap) {
        *why = name + " written after an earlier file was not";
        return -1;
      }
      ++done;
    } else if (now == stamps_masked(states.before.at(name))) {
      gap = true;
    } else {
      *why = name + " holds " + std::to_string(now.size()) + " bytes, neither before nor after";
      return -1;
    }
  }
  return done;
}

// What the first run, which met the fault, left in the node, and what the next run on the node
// does: the reason it is wrong, or "" when it is right. `term_before_handler`: the request to end
// came before the door set its handler, so that the signal's default action may end the run.
std::string judge_runs(const SweepCase& c, const Node& node, const States& states,
                       const RunResult& first, bool term_before_handler = false) {
  const Caller caller = caller_of(c.long_records);
  std::string why;
  const int done = steps_done(node, c.kind, states, &why);
  if (done < 0) return why;
  // Only a kill leaves the notice's replacement behind, which no run reads.
  for (const auto& [name, bytes] : node.files()) {
    if (states.before.count(name) != 0) continue;
    if (c.act != Act::kill || !is_left_replacement(name)) {
      return "left " + name + " behind";
    }
  }
  const int all = static_cast<int>(written_in_order(c.kind).size());
  // A run that stopped short says why, unless it was killed.
  // A catch's lines for the sysop are no report of a failure.
  const std::string first_error = without_catch_lines(first.standard_error);
  const bool ended_before_handler = c.act == Act::term && term_before_handler && !first.exited &&
                                    first.signal == SIGTERM && done == 0;
  if (done < all && !ended_before_handler) {
    const bool reported = first_error.starts_with("twincatch: ");
    if (c.act == Act::kill && first.exited) return "not killed, yet stopped short silently";
    if (c.act != Act::kill && !reported) return "stopped short with nothing on standard error";
    if (c.act == Act::term && first_error != "twincatch: ended by SIGTERM\n" &&
        first_error.find("ended by") != std::string::npos) {
      return "ended with " + first_error;
    }
  }
  if (c.act != Act::kill && !first.exited && !ended_before_handler) {
    return "ended by signal " + std::to_string(first.signal);
  }

  // The next run on the node: a new user recorded once, or caught with every file whole.
  const RunResult next = node.run({"door.cfg"});
  if (!next.exited || without_catch_lines(next.standard_error) != "") {
    return "the next run: " + next.standard_error;
  }
  if (c.kind == Kind::new_user) {
    const std::string expected = done == 1 ? states.after.at("numbers.dat")
                                           : kOlderRecord + new_user_record(caller, kMaskedStamps);
    if (stamps_masked(node.read_file("numbers.dat")) != stamps_masked(expected)) {
      return "the next run left numbers.dat wrong";
    }
    return "";
  }
  for (const auto& [name, bytes] : sweep_after_next_catch(c.kind, caller, kMaskedStamps, done)) {
    if (stamps_masked(node.read_file(name)) != stamps_masked(bytes)) {
      return "the next run left " + name + " wrong";
    }
  }
  return "";
}

// One run with the fault at file call `call`; the reason it is wrong, or "" when it is right.
std::string run_with_fault(const SweepCase& c, long call) {
  const States states = states_of(c.kind, caller_of(c.long_records));
  Node node;
  node.write_files(states.before);
  const char* act = c.act == Act::fail ? "fail" : c.act == Act::kill ? "kill" : "term";
  const RunResult first =
      node.run({"door.cfg"}, options_for({"TWINCATCH_FAULT_AT=" + std::to_string(call),
                                          std::string("TWINCATCH_FAULT_ACT=") + act}));
  return judge_runs(c, node, states, first);
}

// A run without a fault: it ends by itself, says nothing but its catch, and does all it writes.
void expect_whole_run(Node& node, const SweepCase& c, const States& states,
                      const RunResult& result) {
  EXPECT_TRUE(result.exited && without_catch_lines(result.standard_error).empty())
      << result.standard_error;
  std::string why;
  EXPECT_EQ(steps_done(node, c.kind, states, &why),
            static_cast<int>(written_in_order(c.kind).size()))
      << why;
}

// The file calls of a whole run without a fault.
long calls_of_a_run(const SweepCase& c) {
  const States states = states_of(c.kind, caller_of(c.long_records));
  Node node;
  node.write_files(states.before);
  const std::string count = node.outside("calls");
  const RunResult result = node.run({"door.cfg"}, options_for({"TWINCATCH_FAULT_COUNT=" + count}));
  expect_whole_run(node, c, states, result);
  return std::stol(read_bytes(count));
}

class FaultSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(FaultSweep, LeavesNoTornLineAndTheNextRunRight) {
  const SweepCase& c = GetParam();
  const long calls = calls_of_a_run(c);
  ASSERT_GT(calls, 20) << "the shim counted too little: is it preloaded?";
  long wrong = 0;
  for (long call = 1; call <= calls; ++call) {
    const std::string why = run_with_fault(c, call);
    if (!why.empty()) {
      ++wrong;
      ADD_FAILURE() << c.name << ", fault at call " << call << ": " << why;
    }
  }
  std::cout << "fault sweep: " << c.name << ": " << calls << " runs, " << wrong << " wrong\n";
}

// A record the disk took in part, whose undo fails too (every ftruncate after the fault fails):
// the failure says which bytes from which offset stay. The cut line keeps the caller's phone at
// its start, so it catches the caller next time; a later record begins a line of its own.
TEST(FaultSweepUndo, AFailedUndoIsSaidAndTheNextRecordEndsTheCutLine) {
  const Caller caller = caller_of(true);
  const Files before = node_files(kOlderRecord, "N", caller);
  const SweepCase c{"new user, long records", Kind::new_user, true, Act::fail};
  const long calls = calls_of_a_run(c);
  for (long call = 1; call <= calls; ++call) {
    Node node;
    node.write_files(before);
    const RunResult first = node.run(
        {"door.cfg"}, options_for({"TWINCATCH_FAULT_AT=" + std::to_string(call),
                                   "TWINCATCH_FAULT_ACT=fail", "TWINCATCH_FAULT_THEN=ftruncate"}));
    const std::string after = node.read_file("numbers.dat");
    if (after == kOlderRecord ||
        stamps_masked(after) == stamps_masked(kOlderRecord + new_user_record(caller))) {
      continue;  // the fault missed the record's write
    }
    SCOPED_TRACE("fault at call " + std::to_string(call));
    const std::string record = new_user_record(caller);
    const std::string cut = after.substr(kOlderRecord.size());
    ASSERT_TRUE(after.starts_with(kOlderRecord) && !cut.empty() && cut.size() < record.size());
    EXPECT_EQ(stamps_masked(cut), stamps_masked(record.substr(0, cut.size())));
    EXPECT_NE(first.standard_error.find("Disk full"), std::string::npos) << first.standard_error;
    EXPECT_NE(first.standard_error.find(
                  ": the " + std::to_string(record.size() / 2) + " bytes it took from offset " +
                  std::to_string(kOlderRecord.size()) + " could not be taken back"),
              std::string::npos)
        << first.standard_error;

    const RunResult again = node.run({"door.cfg"});
    EXPECT_NE(again.standard_output.find(kCaughtText), std::string::npos) << "not caught";
    Caller other;
    other.phone = "999-555-0199";
    node.write_file("DOOR.SYS", drop_file(other));
    const RunResult other_run = node.run({"door.cfg"});
    EXPECT_NE(other_run.standard_output.find(kNewUserText), std::string::npos);
    EXPECT_EQ(stamps_masked(node.read_file("numbers.dat")),
              stamps_masked(after + "\r\n" + new_user_record(other)));
    return;
  }
  FAIL() << "no fault left a cut record";
}

// --- a kill or a request to end at every system call, through strace's fault injection ----

constexpr const char* kStrace = TWINCATCH_STRACE;

// A system call of a run as strace counts it for `when=`: the occurrence-th call of that name
// in the process.
struct SystemCall {
  std::string name;
  int occurrence;
};

struct Trace {
  std::vector<SystemCall> calls;  // in the order the run makes them
  std::size_t handler_set = 0;    // how many calls come up to the one setting the SIGTERM handler
};

// A run of the door under strace with `strace_options` before it. The sanitizers' leak check
// stops the world through ptrace, which a traced process cannot.
RunResult traced_run(const Node& node, std::vector<std::string> strace_options) {
  RunOptions options;
  options.binary = kStrace;
  std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
  if (const char* inherited = ::getenv("ASAN_OPTIONS")) asan += std::string(":") + inherited;
  options.environment = {asan + ":detect_leaks=0"};
  strace_options.insert(strace_options.begin(), {"-f", "-qq"});
  strace_options.insert(strace_options.end(), {"--", TWINCATCH_BINARY, "door.cfg"});
  return node.run(strace_options, options);
}

// Why strace cannot trace a program here (no ptrace in this container, say), or "".
std::string why_strace_cannot_trace() {
  Node node;
  RunOptions options;
  options.binary = kStrace;
  const RunResult result = node.run({"-qq", "-o", "/dev/null", "--", "/bin/true"}, options);
  if (result.exited && result.exit_status == 0) return "";
  return result.standard_error.empty() ? "strace failed" : result.standard_error;
}

// The system calls of a whole run without a fault, with the files checked as calls_of_a_run()
// checks them.
Trace trace_of_a_run(const SweepCase& c) {
  const States states = states_of(c.kind, caller_of(c.long_records));
  Node node;
  node.write_files(states.before);
  const std::string trace_path = node.outside("trace");
  const RunResult result = traced_run(node, {"-o", trace_path});
  expect_whole_run(node, c, states, result);

  Trace trace;
  std::map<std::string, int> seen;
  std::set<std::string> processes;
  const std::regex call_line(R"(^(\d+) +([a-z0-9_]+)\()");
  std::istringstream text(read_bytes(trace_path));
  for (std::string line; std::getline(text, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, call_line)) continue;  // a signal's line, say
    processes.insert(match[1]);
    // strace starts the door by this execve: a signal it injects there never comes.
    if (trace.calls.empty() && seen.empty() && match[2] == "execve") {
      ++seen["execve"];
      continue;
    }
    trace.calls.push_back({match[2], ++seen[match[2]]});
    if (trace.handler_set == 0 && line.starts_with(match[0].str() + "SIGTERM, {sa_handler=0x")) {
      trace.handler_set = trace.calls.size();
    }
  }
  EXPECT_EQ(processes.size(), 1u) << "strace counts each process apart";
  return trace;
}

// Every call with TWINCATCH_KILL_SWEEP=all (scripts/kill-sweep). Otherwise, to keep the suite
// fast, the calls that change a file and a dozen of the others, evenly spread over the run.
bool in_sample(const SystemCall& call, std::size_t index, std::size_t calls) {
  static const bool all = [] {
    const char* sweep = std::getenv("TWINCATCH_KILL_SWEEP");
    return sweep != nullptr && std::string_view(sweep) == "all";
  }();
  static const std::set<std::string> changing = {
      "write",    "pwrite64",  "writev", "pwritev",  "pwritev2", "ftruncate", "rename",
      "renameat", "renameat2", "unlink", "unlinkat", "fsync",    "fdatasync", "linkat"};
  return all || changing.contains(call.name) || index % (calls / 12 + 1) == 0;
}

// One run with the signal at `call`; the reason it is wrong, or "" when it is right.
// `reached`: the signal came (for a kill: the run ended by it).
std::string run_at_system_call(const SweepCase& c, const SystemCall& call, bool before_handler,
                               bool* reached) {
  const States states = states_of(c.kind, caller_of(c.long_records));
  Node node;
  node.write_files(states.before);
  const std::string inject = "inject=" + call.name +
                             ":signal=" + (c.act == Act::kill ? "KILL" : "TERM") +
                             ":when=" + std::to_string(call.occurrence);
  const RunResult first = traced_run(node, {"-o", "/dev/null", "-e", inject});
  *reached = c.act != Act::kill || (!first.exited && first.signal == SIGKILL);
  return judge_runs(c, node, states, first, before_handler);
}

class SystemCallSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(SystemCallSweep, LeavesNoTornLineAndTheNextRunRight) {
  const SweepCase& c = GetParam();
  ASSERT_NE(*kStrace, '\0') << "strace is not installed (apt-get install strace, then configure "
                               "again)";
  if (const std::string why = why_strace_cannot_trace(); !why.empty()) {
    GTEST_SKIP() << "strace cannot trace here (is ptrace permitted?), so the door is not stopped "
                    "at its system calls: "
                 << why;
  }
  const Trace trace = trace_of_a_run(c);
  ASSERT_GT(trace.calls.size(), 50u) << "strace traced too little";
  ASSERT_GT(trace.handler_set, 0u) << "no SIGTERM handler set in the trace";
  long runs = 0;
  long wrong = 0;
  for (std::size_t index = 0; index < trace.calls.size(); ++index) {
    const SystemCall& call = trace.calls[index];
    if (!in_sample(call, index, trace.calls.size())) continue;
    ++runs;
    bool reached = false;
    const std::string why = run_at_system_call(c, call, index < trace.handler_set, &reached);
    const std::string where = c.name + ", at call " + std::to_string(index + 1) + " (" + call.name +
                              " #" + std::to_string(call.occurrence) + "): ";
    if (!why.empty() || !reached) {
      ++wrong;
      ADD_FAILURE() << where << (why.empty() ? "the run never got the signal" : why);
    }
  }
  std::cout << "kill sweep: " << c.name << ": " << runs << " runs (of " << trace.calls.size()
            << " system calls), " << wrong << " wrong\n";
}

// Every kind of run, with short and with long records, under each of `acts`.
std::vector<SweepCase> cases_under(std::initializer_list<std::pair<Act, const char*>> acts) {
  std::vector<SweepCase> cases;
  for (const auto& [kind, kind_name] : {std::pair{Kind::new_user, "new user"},
                                        {Kind::caught, "catch"},
                                        {Kind::lockout, "lockout"}}) {
    for (const bool long_records : {false, true}) {
      for (const auto& [act, act_name] : acts) {
        cases.push_back(
            {std::string(kind_name) + (long_records ? ", long records, " : ", ") + act_name, kind,
             long_records, act});
      }
    }
  }
  return cases;
}

std::vector<SweepCase> system_call_cases() {
  return cases_under(
      {{Act::kill, "killed at each system call"}, {Act::term, "SIGTERM at each system call"}});
}

INSTANTIATE_TEST_SUITE_P(Sweep, SystemCallSweep, ::testing::ValuesIn(system_call_cases()),
                         RowName());

std::vector<SweepCase> sweep_cases() {
  return cases_under({{Act::fail, "each call failing"},
                      {Act::kill, "killed at each call"},
                      {Act::term, "SIGTERM at each call"}});
}

INSTANTIATE_TEST_SUITE_P(Sweep, FaultSweep, ::testing::ValuesIn(sweep_cases()), RowName());

}  // namespace
}  // namespace twincatch_test
