// Many nodes at once: the built door run by several processes at a time on one shared node
// directory, as a multi-node board runs it at every logon. Each run has its own DOOR.SYS,
// configuration and notice; all share NUMBERS.DAT, CAUGHT.LOG and one lockout list. Afterwards
// every run must have printed its outcome (a run waits out another node's hold on a file, so
// none ends in a collision), and the shared files must hold exactly the records of the runs
// that completed, each line whole. A second round kills runs at random moments, as a crash
// ends a node (SIGKILL, TerminateProcess); the shared files must still hold only whole
// records, and a run after them must work. The same test on both builds: on Windows each run
// is the Windows door under wine, started and killed without threads (a thread of the test
// beside libfaketime has ended the test process under wine).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/door_case.h"
#include "tests/support/door_texts.h"
#include "tests/support/node.h"

namespace twincatch_test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kProcessesAtOnce = 8;
#ifdef _WIN32
// A run under wine starts some ten times slower: half the runs, from half the phones.
constexpr int kRunsPerRound = 200;
constexpr int kPhones = 125;
// How often the running processes are looked at: Windows sleeps in whole milliseconds.
constexpr auto kPollEvery = std::chrono::milliseconds(1);
constexpr const char* kKilledBy = "TerminateProcess";
#else
constexpr int kRunsPerRound = 400;
// Phones are drawn from this many numbers: 400 draws from 250 give about 200 repeats.
constexpr int kPhones = 250;
constexpr auto kPollEvery = std::chrono::microseconds(50);
constexpr const char* kKilledBy = "SIGKILL";
#endif
constexpr std::uint32_t kSeed = 20011207;
constexpr auto kRunTimeout = std::chrono::seconds(20);
struct Call {
  int number;
  // The name and alias are unique per run, so that every record names its run; the phone is
  // drawn, so that many calls repeat an earlier phone.
  Caller caller;
  bool lockout;
  std::string notice;  // the run's own notice file, in the node
};

Call call_for(int number, std::mt19937& random) {
  std::uniform_int_distribution<int> phone(0, kPhones - 1);
  char phone_text[16];
  std::snprintf(phone_text, sizeof phone_text, "555-010-%04d", phone(random));
  const std::string n = std::to_string(number);
  return {number,
          {"CALLER " + n, "CITY " + n, phone_text, "A" + n},
          number % 3 == 0,
          "runs/N" + n + ".TXT"};
}

// Standard output of the possible ends of a call: the outcomes, and the collisions with
// another node's use of a shared file, which the door reports as Permission denied.
const std::string kCollision = report_output("Permission denied");
std::string new_user_text(const Call& c) { return new_user_output(c.caller.name); }
std::string caught_text(const Call& c) { return caught_output(c.caller.name); }
std::string lockout_text(const Call& c) { return lockout_output(c.caller.name, "LOCKOUT.TXT"); }

enum class End {
  new_user,              // NUMBERS.DAT got its record
  caught,                // CAUGHT.LOG got its record, the notice was written (and the lockout)
  collided_at_register,  // the scan could not read NUMBERS.DAT
  collided_at_record,    // the new-user record could not be appended
  collided_at_log,       // the catch record could not be appended
  collided_at_lockout,   // catch record and notice written, the lockout lines not
};

std::optional<End> end_of(const Call& c, const std::string& output) {
  const std::string caught = kBannerOutput + caught_text(c) + (c.lockout ? lockout_text(c) : "");
  const std::map<std::string, End> ends = {
      {kBannerOutput + new_user_text(c), End::new_user},
      {caught, End::caught},
      {kBannerOutput + kCollision, End::collided_at_register},
      {kBannerOutput + new_user_text(c) + kCollision, End::collided_at_record},
      {kBannerOutput + caught_text(c) + kCollision, End::collided_at_log},
  };
  const auto found = ends.find(with_location_masked(output));
  if (found != ends.end()) return found->second;
  if (c.lockout && with_location_masked(output) == caught + kCollision) {
    return End::collided_at_lockout;
  }
  return std::nullopt;
}

bool is_record_of(const std::string& line, const Call& c) {
  return stamps_masked(line) + kCrLf == new_user_record(c.caller, kMaskedStamps);
}
bool is_catch_of(const std::string& line, const Call& c) {
  return stamps_masked(line) + kCrLf == catch_record(c.caller, kMaskedStamps);
}
// The caller a line names: "CALLER n" after the phone of a record, at the start of a catch.
std::string caller_named(const std::string& line) {
  static const std::regex name(R"(CALLER \d+)");
  std::smatch m;
  return std::regex_search(line, m, name) ? m.str() : "";
}

// The lines of a shared file; a torn file (bytes after the last line end) fails the test.
std::vector<std::string> whole_lines(const std::string& path) {
  const std::string bytes = read_bytes(path);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find(kCrLf, start);
    if (end == std::string::npos) {
      ADD_FAILURE() << path << " ends in a torn line: " << bytes.substr(start);
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + kCrLf.size();
  }
  return lines;
}

// What the shared files hold, by the run that wrote each record; a line that is not a whole
// record of some run, or a record twice, fails the test.
struct Shared {
  std::map<std::string, std::string> new_users;  // name -> phone
  std::set<std::string> catches;                 // names
  std::set<std::string> lockouts;                // names
};

Shared read_shared(const Node& node, const std::map<std::string, Call>& calls) {
  Shared shared;
  for (const std::string& line : whole_lines(node.path("numbers.dat"))) {
    const auto call = calls.find(caller_named(line));
    if (call == calls.end() || !is_record_of(line, call->second)) {
      ADD_FAILURE() << "NUMBERS.DAT holds a line that is no run's record: " << line;
      continue;
    }
    EXPECT_TRUE(shared.new_users.emplace(call->first, call->second.caller.phone).second)
        << "recorded twice: " << line;
  }
  for (const std::string& line : whole_lines(node.path("caught.log"))) {
    const auto call = calls.find(caller_named(line));
    if (call == calls.end() || !is_catch_of(line, call->second)) {
      ADD_FAILURE() << "CAUGHT.LOG holds a line that is no run's catch record: " << line;
      continue;
    }
    EXPECT_TRUE(shared.catches.insert(call->first).second) << "logged twice: " << line;
  }
  const std::vector<std::string> lockout_lines = whole_lines(node.path("LOCKOUT.TXT"));
  EXPECT_EQ(lockout_lines.size() % 2, 0u) << "the lockout list holds half a lockout";
  for (std::size_t i = 0; i + 1 < lockout_lines.size(); i += 2) {
    const auto call = calls.find(lockout_lines[i]);
    if (call == calls.end() || !call->second.lockout ||
        lockout_lines[i + 1] != call->second.caller.alias) {
      ADD_FAILURE() << "the lockout list holds lines that are no run's lockout: "
                    << lockout_lines[i] << " / " << lockout_lines[i + 1];
      continue;
    }
    EXPECT_TRUE(shared.lockouts.insert(lockout_lines[i]).second) << "locked out twice";
  }
  return shared;
}

// The notice of a caught run: whole, for this caller (the stamps are the run's).
bool whole_notice(const std::string& bytes, const Call& c) {
  return stamps_masked(bytes) == notice(c.caller, kMaskedStamps);
}

struct Outcome {
  bool exited = false;
  int status = -1;
  bool killed = false;  // by the test, on purpose
  bool timed_out = false;
  std::string output;
  std::string error;
  Clock::duration life{};  // from its start to the moment its end was seen
};

class StressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    node_.make_directory("runs");
    node_.write_file("numbers.dat", "");
  }

  void prepare(const Call& c) {
    const std::string n = std::to_string(c.number);
    node_.write_file("runs/D" + n + ".SYS", drop_file(c.caller));
    node_.write_file("runs/C" + n + ".CFG",
                     configuration("RUNS\\D" + n + ".SYS", "RUNS\\N" + n + ".TXT", "LOCKOUT.TXT",
                                   c.lockout ? "Y" : "N"));
  }

  // The captured standard streams of a run, beside the node.
  std::string output_path(int number) const { return node_.outside("O" + std::to_string(number)); }
  std::string error_path(int number) const { return node_.outside("E" + std::to_string(number)); }

  Node::Process start(const Call& c) {
    RunOptions options;
    options.standard_output = output_path(c.number);
    options.standard_error = error_path(c.number);
    return node_.start({"RUNS\\C" + std::to_string(c.number) + ".CFG"}, options);
  }

  // Runs the calls, so many at a time; with `kill_within`, each run is killed (Node::kill) at
  // a random moment up to that long after its start, or left alone, at random.
  std::map<int, Outcome> run_all(const std::vector<Call>& calls, std::mt19937& random,
                                 std::optional<std::chrono::microseconds> kill_within = {}) {
    for (const Call& c : calls) prepare(c);
    struct Running {
      Node::Process process;
      int number;
      Clock::time_point started;
      std::optional<Clock::time_point> kill_at;
    };
    std::vector<Running> running;
    std::map<int, Outcome> outcomes;
    std::size_t next = 0;
    std::bernoulli_distribution coin(0.5);
    while (next < calls.size() || !running.empty()) {
      // One start at a time, the ends and kills looked at in between: a start can take longer
      // than a whole run (CreateProcessW under wine).
      const bool starting = next < calls.size() && running.size() < kProcessesAtOnce;
      if (starting) {
        const Call& c = calls[next++];
        const Node::Process process = start(c);
        EXPECT_TRUE(process) << "run " << c.number << " not started";
        if (!process) return outcomes;
        Running r{process, c.number, Clock::now(), std::nullopt};
        if (kill_within && coin(random)) {
          std::uniform_int_distribution<long> delay(0, kill_within->count());
          r.kill_at = r.started + std::chrono::microseconds(delay(random));
        }
        running.push_back(r);
      }
      bool any_ended = false;
      for (auto r = running.begin(); r != running.end();) {
        const std::optional<Node::Ended> ended = Node::poll(r->process);
        if (!ended) {
          ++r;
          continue;
        }
        Outcome& o = outcomes[r->number];
        o.exited = ended->exited;
        o.status = ended->exit_status;
        o.killed = ended->killed && r->kill_at.has_value();
        o.output = read_bytes(output_path(r->number));
        o.error = read_bytes(error_path(r->number));
        o.life = Clock::now() - r->started;
        r = running.erase(r);
        any_ended = true;
      }
      const Clock::time_point now = Clock::now();
      for (Running& r : running) {
        if (r.kill_at && now >= *r.kill_at) {
          Node::kill(r.process);
          r.kill_at = Clock::time_point::max();  // once; it still counts as a planned kill
        } else if (now - r.started > kRunTimeout) {
          Node::kill(r.process);
          outcomes[r.number].timed_out = true;
        }
      }
      if (!starting && !any_ended) std::this_thread::sleep_for(kPollEvery);
    }
    return outcomes;
  }

  Node node_;
};

TEST_F(StressTest, ManyNodesAtOnceLoseNoRecordAndTearNoLine) {
  std::mt19937 random(kSeed);
  std::map<std::string, Call> by_name;
  std::vector<Call> first;
  for (int i = 1; i <= kRunsPerRound; ++i) {
    first.push_back(call_for(i, random));
    by_name[first.back().caller.name] = first.back();
  }
  std::set<std::string> phones;
  for (const Call& c : first) phones.insert(c.caller.phone);
  const std::size_t repeats = first.size() - phones.size();
  EXPECT_GT(repeats, first.size() / 3);
  EXPECT_LT(repeats, first.size() * 2 / 3);

  const Clock::time_point round_start = Clock::now();
  const std::map<int, Outcome> outcomes = run_all(first, random);
  const auto round_time = Clock::now() - round_start;

  std::map<End, int> counts;
  std::set<std::string> expected_new_users, expected_catches, expected_lockouts;
  for (const Call& c : first) {
    SCOPED_TRACE(c.caller.name);
    const auto found = outcomes.find(c.number);
    ASSERT_NE(found, outcomes.end());
    const Outcome& o = found->second;
    EXPECT_FALSE(o.timed_out);
    EXPECT_TRUE(o.exited && o.status == 0) << "status " << o.status;
    const std::optional<End> end = end_of(c, o.output);
    if (!end) {
      ADD_FAILURE() << "the run printed something other than its outcome or a collision: "
                    << o.output;
      continue;
    }
    ++counts[*end];
    const bool collided = *end != End::new_user && *end != End::caught;
    const bool caught_message =
        *end == End::caught || *end == End::collided_at_log || *end == End::collided_at_lockout;
    std::string error = caught_message ? std::string(kCaughtLineCut) : "";
    if (*end == End::caught && c.lockout) error += kLockedOutLineCut;
    if (collided) error += report_copy("Permission denied");
    EXPECT_EQ(with_catch_lines_cut(with_context_cut(with_location_masked(o.error))), error);
    if (*end == End::new_user) expected_new_users.insert(c.caller.name);
    if (*end == End::caught || *end == End::collided_at_lockout)
      expected_catches.insert(c.caller.name);
    if (*end == End::caught && c.lockout) expected_lockouts.insert(c.caller.name);
    // The notice is the run's own file: written whole exactly when the catch record was.
    if (*end == End::caught || *end == End::collided_at_lockout) {
      EXPECT_TRUE(whole_notice(node_.read_file(c.notice), c)) << node_.read_file(c.notice);
    } else {
      EXPECT_FALSE(node_.exists(c.notice));
    }
  }

  const Shared shared = read_shared(node_, by_name);
  std::set<std::string> recorded;
  for (const auto& [name, phone] : shared.new_users) recorded.insert(name);
  EXPECT_EQ(recorded, expected_new_users);
  EXPECT_EQ(shared.catches, expected_catches);
  EXPECT_EQ(shared.lockouts, expected_lockouts);
  // A caught caller's phone is in the register: the record that caught it is still there.
  std::set<std::string> registered;
  for (const auto& [name, phone] : shared.new_users) registered.insert(phone);
  for (const std::string& name : shared.catches) {
    EXPECT_TRUE(registered.contains(by_name.at(name).caller.phone)) << name;
  }

  const int collisions = counts[End::collided_at_register] + counts[End::collided_at_record] +
                         counts[End::collided_at_log] + counts[End::collided_at_lockout];
  std::printf(
      "round 1: %d runs, %d at a time, in %.1f s: %d new users, %d catches, %d collisions "
      "reported as Permission denied (register %d, new-user record %d, CAUGHT.LOG %d, lockout "
      "list %d); %s\n",
      kRunsPerRound, kProcessesAtOnce, std::chrono::duration<double>(round_time).count(),
      counts[End::new_user], counts[End::caught], collisions, counts[End::collided_at_register],
      counts[End::collided_at_record], counts[End::collided_at_log],
      counts[End::collided_at_lockout],
      HasFailure() ? "FAULTS above" : "records lost 0, torn lines 0");

  // A node's hold on a shared file lasts a moment, and the open waits that out.
  EXPECT_EQ(collisions, 0) << "runs that ended in Permission denied";

  // Round 2, on the same files: half the runs killed at a random moment of their life. A run's
  // life is taken from round 1 (not the round's time over the runs: under wine most of that is
  // the test's own starting of processes, one after the other).
  Clock::duration lives{};
  for (const auto& [number, o] : outcomes) lives += o.life;
  const auto typical = std::chrono::duration_cast<std::chrono::microseconds>(lives / kRunsPerRound);
  std::vector<Call> second;
  for (int i = kRunsPerRound + 1; i <= 2 * kRunsPerRound; ++i) {
    second.push_back(call_for(i, random));
    by_name[second.back().caller.name] = second.back();
  }
  const std::map<int, Outcome> killed_round = run_all(second, random, typical * 2);
  int killed = 0;
  std::set<std::string> completed_new_users, completed_catches;
  for (const Call& c : second) {
    SCOPED_TRACE(c.caller.name);
    const Outcome& o = killed_round.at(c.number);
    EXPECT_FALSE(o.timed_out);
    if (o.killed) {
      ++killed;
      continue;
    }
    EXPECT_TRUE(o.exited && o.status == 0) << "status " << o.status;
    const std::optional<End> end = end_of(c, o.output);
    EXPECT_TRUE(end.has_value()) << o.output;
    EXPECT_TRUE(end == End::new_user || end == End::caught) << "a collision: " << o.output;
    if (end == End::new_user) completed_new_users.insert(c.caller.name);
    if (end == End::caught) completed_catches.insert(c.caller.name);
  }
  const Shared after = read_shared(node_, by_name);
  // Every record of round 1 stays; every run of round 2 that completed has its record.
  for (const std::string& name : expected_new_users) EXPECT_TRUE(after.new_users.contains(name));
  for (const std::string& name : completed_new_users) EXPECT_TRUE(after.new_users.contains(name));
  for (const std::string& name : expected_catches) EXPECT_TRUE(after.catches.contains(name));
  for (const std::string& name : completed_catches) EXPECT_TRUE(after.catches.contains(name));
  for (const Call& c : second) {
    if (!node_.exists(c.notice)) continue;
    const std::string bytes = node_.read_file(c.notice);
    // Killed between its creation and its one write, a notice is empty; never partial.
    EXPECT_TRUE(bytes.empty() || whole_notice(bytes, c)) << c.caller.name << ": " << bytes;
  }
  // A run after the killed ones is kept out by nothing they left behind (a hold, a lock).
  const Call last = call_for(2 * kRunsPerRound + 1, random);
  by_name[last.caller.name] = last;
  const Outcome after_them = run_all({last}, random).at(last.number);
  const std::optional<End> last_end = end_of(last, after_them.output);
  EXPECT_TRUE(after_them.exited && after_them.status == 0) << "status " << after_them.status;
  EXPECT_TRUE(last_end == End::new_user || last_end == End::caught)
      << "the run after the killed ones printed: " << after_them.output;
  const Shared at_last = read_shared(node_, by_name);
  EXPECT_TRUE(last_end == End::new_user ? at_last.new_users.contains(last.caller.name)
                                        : at_last.catches.contains(last.caller.name))
      << "the run after the killed ones left no record";

  std::printf("round 2: %d runs, %d killed at random moments (%s); the run after them: %s; %s\n",
              kRunsPerRound, killed, kKilledBy,
              last_end == End::new_user ? "a new user"
              : last_end == End::caught ? "caught"
                                        : "FAILED",
              HasFailure() ? "FAULTS above" : "every line whole, no record lost");
  EXPECT_GT(killed, 0);
}

}  // namespace
}  // namespace twincatch_test
