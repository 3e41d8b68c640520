// Nodes on different machines: the built door run by two guest machines at the same moment on
// one folder that they share over NFS v4.2, NFS v3 with lockd, and CIFS with the default mount
// options, while the NFS server runs a node of its own on the exported folder's local path.
// Every run's own output says what it did; the shared files, read on the server, must hold
// exactly the records of those runs, each line whole, and no phone may be recorded twice.
//
// Run by scripts/netfs-test, which boots the guests (tests/netfs/lab.sh) and says where they
// are in TWINCATCH_NETFS_LAB; without it every test is skipped.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/door_case.h"
#include "tests/support/door_texts.h"
#include "tests/support/node.h"
#include "textio/wait_times.h"

namespace twincatch_test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kCallsPerClient = 200;
constexpr int kCallsOnServer = 100;  // the NFS server's own node, on its local path
// 2 x 200 + 100 draws from 150 numbers: most phones come back, most callers are caught.
constexpr int kPhones = 150;
constexpr std::uint32_t kSeed = 20011207;
const std::string kLockoutList = "LOCKOUT.TXT";
constexpr auto kGuestCommandLimit = std::chrono::minutes(6);

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

// --- the guests ------------------------------------------------------------------------

const std::string& lab() {
  static const std::string folder = environment("TWINCATCH_NETFS_LAB");
  return folder;
}

std::string door_binary() {
  const std::string chosen = environment("TWINCATCH_NETFS_DOOR");  // another build's door
  return chosen.empty() ? TWINCATCH_BINARY : chosen;
}

// Shell commands for a guest, handed over through the lab folder as tests/netfs/lab.sh does.
struct GuestCommand {
  std::string guest;
  std::string base;  // the lab's control files of this command, without extension
};

GuestCommand send(const std::string& guest, const std::string& commands) {
  static int sequence = 0;
  const std::string base = lab() + "/ctl/" + guest + "/t" + std::to_string(::getpid()) + "-" +
                           std::to_string(++sequence);
  std::ofstream(base + ".tmp") << commands << "\n";
  fs::rename(base + ".tmp", base + ".sh");
  return {guest, base};
}

// Waits for the command's end; its status, or nullopt when it did not end in time.
std::optional<int> wait_for(const GuestCommand& command, Clock::time_point until) {
  while (!fs::exists(command.base + ".rc")) {
    if (Clock::now() > until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const std::string output = read_bytes(command.base + ".out");
  const int status = std::atoi(read_bytes(command.base + ".rc").c_str());
  if (status != 0) std::printf("guest %s said: %s\n", command.guest.c_str(), output.c_str());
  for (const char* extension : {".rc", ".out", ".run"}) fs::remove(command.base + extension);
  return status;
}

// Runs commands in several guests at once; true when every one ended with status 0.
bool run_in_guests(const std::vector<std::pair<std::string, std::string>>& commands) {
  std::vector<GuestCommand> sent;
  for (const auto& [guest, text] : commands) sent.push_back(send(guest, text));
  const Clock::time_point until = Clock::now() + kGuestCommandLimit;
  bool all = true;
  for (const GuestCommand& command : sent) {
    const std::optional<int> status = wait_for(command, until);
    if (!status) {
      ADD_FAILURE() << "guest " << command.guest << " did not answer in time";
      // Its calls must not go on into the next round.
      send(command.guest, "kill $(pidof netfs_caller) $(pidof twincatch)");
    }
    all = all && status == 0;
  }
  return all;
}

// --- the shares ------------------------------------------------------------------------

struct Share {
  std::string name;
  std::string client_mount;  // where guests a and b have it
  bool nfs;                  // served by guest s, whose own node works on its local path
};

const Share kNfs4{"NFS v4.2", "/run/v4", true};
const Share kNfs3{"NFS v3 + lockd", "/run/v3", true};
const Share kCifs{"CIFS, default mount options", "/run/smb", false};

constexpr const char* kExport = "/run/export";  // the NFS server's local path

// The host's view of a round's folder: the SMB share is a host folder; the NFS export lives in
// guest s and is copied in and out through the lab folder.
std::string server_folder(const Share& share, const std::string& round) {
  return share.nfs ? std::string(kExport) + "/" + round : lab() + "/smb/share/" + round;
}

// A round's folder is new to the clients each time: a folder of the same name made again on the
// server would be stale in an NFS client that saw the old one.
std::string fresh(const std::string& round) { return round + "." + std::to_string(::getpid()); }

// --- the calls -------------------------------------------------------------------------

struct Call {
  char machine;  // 'A', 'B' (the clients) or 'S' (the NFS server)
  int number;    // 1 to the machine's count
  Caller caller;
  bool lockout;
  std::string key() const { return std::string(1, machine) + std::to_string(number); }
};

struct Machine {
  char prefix;
  std::string guest;
  std::string folder;  // where the machine sees the round's folder
  int calls;
};

Caller caller_for(const std::string& key, const std::string& phone) {
  return {"CALLER " + key, "CITY " + key, phone, "ALIAS " + key};
}

std::string phone_text(int n) {
  char text[32];
  std::snprintf(text, sizeof text, "555-010-%04d", n);
  return text;
}

// --- the outcomes ----------------------------------------------------------------------

struct Outcome {
  int status = -1;
  std::string output;
  std::string error;  // standard error: a failure's step and file
  long long started_us = 0;
  long long ended_us = 0;
};

enum class End { new_user, caught, failed };

struct Ended {
  End end;
  std::string failure;  // the message of a failure report
};

std::optional<Ended> end_of(const Call& c, const std::string& output) {
  const std::string masked = with_location_masked(output);
  const std::string caught = kBannerOutput + caught_output(c.caller.name) +
                             (c.lockout ? lockout_output(c.caller.name, kLockoutList) : "");
  if (masked == kBannerOutput + new_user_output(c.caller.name)) return Ended{End::new_user, ""};
  if (masked == caught) return Ended{End::caught, ""};
  static const std::regex report("\r\n([^\r\n]*) in module Vaze0001 at address XXXX:XXXX\r\n$");
  std::smatch m;
  if (std::regex_search(masked, m, report)) return Ended{End::failed, m[1].str()};
  return std::nullopt;
}

std::string caller_named(const std::string& line) {
  static const std::regex name(R"(CALLER [ABS]\d+)");
  std::smatch m;
  return std::regex_search(line, m, name) ? m.str().substr(7) : "";
}

// A shared file's lines and the bytes after its last line end (a torn line).
struct Lines {
  std::vector<std::string> whole;
  int torn = 0;
};
Lines lines_of(const std::string& bytes) {
  Lines lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find(kCrLf, start);
    if (end == std::string::npos) {
      ++lines.torn;
      break;
    }
    lines.whole.push_back(bytes.substr(start, end - start));
    start = end + kCrLf.size();
  }
  return lines;
}

struct Figures {
  int calls = 0, new_users = 0, catches = 0, lockouts = 0;
  int lost = 0, torn = 0, foreign = 0, failures = 0, permission_denied = 0;
  // A phone recorded twice: by a run that began after the first record's run had ended, or by
  // two runs going on at once (the same instant on two machines).
  int let_through_after = 0, let_through_at_once = 0;
  int not_ended = 0;  // runs that did not end by themselves with status 0
  std::map<std::string, int> failure_messages;
};

class NetfsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (lab().empty()) {
      GTEST_SKIP() << "no guests: run scripts/netfs-test, which boots them";
    }
  }

  // Writes the calls' drop files and configurations and an empty register into the round's
  // folder on the server.
  void prepare(const Share& share, const std::string& round, const std::vector<Call>& calls) {
    const std::string prepared = lab() + "/prep/" + round;
    fs::remove_all(prepared);
    fs::create_directories(prepared + "/RUNS");
    std::ofstream(prepared + "/numbers.dat", std::ios::binary);  // the register must exist
    // Each call's files in a folder of their own: a name that is not there yet (the notice)
    // has the folder listed, which over SMB costs about a second for a thousand entries.
    for (const Call& c : calls) {
      const std::string dos = "RUNS\\" + c.key() + "\\";
      const std::string own = prepared + "/RUNS/" + c.key();
      fs::create_directories(own);
      std::ofstream(own + "/D.SYS", std::ios::binary) << drop_file(c.caller);
      std::ofstream(own + "/C.CFG", std::ios::binary)
          << configuration(dos + "D.SYS", dos + "N.TXT", kLockoutList, c.lockout ? "Y" : "N");
    }
    const std::string folder = server_folder(share, round);
    if (share.nfs) {
      ASSERT_TRUE(run_in_guests({{"s", "rm -rf " + folder + " && cp -r " + prepared + " " + folder +
                                           " && chmod -R a+rwX " + folder}}));
    } else {
      fs::remove_all(folder);
      fs::copy(prepared, folder, fs::copy_options::recursive);
    }
    fs::remove_all(lab() + "/out/" + round);
    fs::create_directories(lab() + "/out/" + round);
  }

  // Runs every machine's calls at once; `at_once` calls at a time on each machine, or, with a
  // gap, call i of every machine at the same moment, one gap after call i - 1. `before`: shell
  // commands each machine runs first.
  std::map<std::string, Outcome> run(const std::string& round, const std::vector<Machine>& machines,
                                     int at_once, std::optional<int> gap_ms = {},
                                     const std::string& before = "") {
    const std::string out = lab() + "/out/" + round;
    const long long first_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count() +
                               2000;
    std::vector<std::pair<std::string, std::string>> commands;
    for (const Machine& m : machines) {
      std::string command = before + std::string(TWINCATCH_NETFS_CALLER) + " " + door_binary() +
                            " " + m.folder + " " + out + " " + std::string(1, m.prefix) + " " +
                            std::to_string(m.calls) + " " + std::to_string(at_once);
      if (gap_ms) command += " " + std::to_string(first_ms) + " " + std::to_string(*gap_ms);
      commands.emplace_back(m.guest, command);
    }
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(run_in_guests(commands)) << "a machine's calls did not all run";
    seconds_ = std::chrono::duration<double>(Clock::now() - start).count();
    std::map<std::string, Outcome> outcomes;
    for (const Machine& m : machines) {
      std::istringstream runs(read_bytes(out + "/" + std::string(1, m.prefix) + ".runs"));
      int number;
      Outcome o;
      while (runs >> number >> o.status >> o.started_us >> o.ended_us) {
        const std::string key = std::string(1, m.prefix) + std::to_string(number);
        o.output = read_bytes(out + "/" + key + ".out");
        o.error = read_bytes(out + "/" + key + ".err");
        outcomes[key] = o;
      }
    }
    return outcomes;
  }

  // The shared files as the server holds them.
  std::map<std::string, std::string> shared_files(const Share& share, const std::string& round) {
    std::string from = server_folder(share, round);
    if (share.nfs) {
      const std::string copy = lab() + "/result/" + round;
      fs::remove_all(copy);
      fs::create_directories(copy);
      EXPECT_TRUE(run_in_guests(
          {{"s", "cp " + from + "/numbers.dat " + copy + " && cp -r " + from + "/RUNS " + copy +
                     " && for f in " + from + "/caught.log " + from + "/" + kLockoutList +
                     "; do [ ! -e $f ] || cp $f " + copy + "; done"}}));
      from = copy;
    }
    std::map<std::string, std::string> files;
    for (const std::string& name :
         {std::string("numbers.dat"), std::string("caught.log"), kLockoutList}) {
      files[name] = fs::exists(from + "/" + name) ? read_bytes(from + "/" + name) : "";
    }
    // Each call's folder: its drop file, configuration and, after a catch, its notice.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from + "/RUNS")) {
      if (!entry.is_regular_file()) continue;
      files[fs::relative(entry.path(), from).generic_string()] = read_bytes(entry.path().string());
    }
    return files;
  }

  // Compares every run's own output with the shared files; adds a failure for each fault.
  Figures check(const std::vector<Call>& calls, const std::map<std::string, Outcome>& outcomes,
                const std::map<std::string, std::string>& files) {
    Figures f;
    std::map<std::string, const Call*> by_key;
    for (const Call& c : calls) by_key[c.key()] = &c;
    std::set<std::string> new_users, catches, lockouts;
    std::set<std::string> failed;  // what a failed run wrote before its failure may stay
    for (const Call& c : calls) {
      ++f.calls;
      const auto found = outcomes.find(c.key());
      if (found == outcomes.end()) {
        ADD_FAILURE() << c.key() << " has no outcome";
        ++f.not_ended;
        continue;
      }
      const Outcome& o = found->second;
      if (o.status != 0) {
        ++f.not_ended;
        ADD_FAILURE() << c.key() << " ended with status " << o.status;
      }
      const std::optional<Ended> ended = end_of(c, o.output);
      if (!ended) {
        ++f.not_ended;
        ADD_FAILURE() << c.key() << " printed something other than an outcome: " << o.output;
        continue;
      }
      switch (ended->end) {
        case End::new_user:
          new_users.insert(c.key());
          break;
        case End::caught:
          catches.insert(c.key());
          if (c.lockout) lockouts.insert(c.key());
          break;
        case End::failed:
          ++f.failures;
          failed.insert(c.key());
          ++f.failure_messages[ended->failure];
          if (ended->failure == "Permission denied") ++f.permission_denied;
          ADD_FAILURE() << c.key() << " ended in a failure: " << ended->failure << "\n" << o.error;
          break;
      }
    }
    f.new_users = static_cast<int>(new_users.size());
    f.catches = static_cast<int>(catches.size());
    f.lockouts = static_cast<int>(lockouts.size());

    // NUMBERS.DAT: one record per new user; a phone recorded twice let its second caller in.
    const Lines numbers = lines_of(files.at("numbers.dat"));
    f.torn += numbers.torn;
    std::set<std::string> recorded;
    std::map<std::string, std::string> phones;  // phone -> the run that recorded it first
    for (const std::string& line : numbers.whole) {
      const std::string key = caller_named(line);
      const auto call = by_key.find(key);
      if (call == by_key.end() ||
          stamps_masked(line) + kCrLf != new_user_record(call->second->caller, kMaskedStamps)) {
        ++f.foreign;
        ADD_FAILURE() << "NUMBERS.DAT holds a line that is no run's record: " << line;
        continue;
      }
      if (!new_users.contains(key) && !failed.contains(key)) {
        ++f.foreign;
        ADD_FAILURE() << "NUMBERS.DAT holds a record of a run that did not say so: " << line;
      }
      recorded.insert(key);
      const auto [first, added] = phones.emplace(call->second->caller.phone, key);
      if (!added) {
        // Did the second run start after the first had written its record and ended (a
        // register read short of what the server held), or were both at once?
        const auto one = outcomes.find(first->second), two = outcomes.find(key);
        const bool after = one != outcomes.end() && two != outcomes.end() &&
                           one->second.ended_us < two->second.started_us;
        ++(after ? f.let_through_after : f.let_through_at_once);
        ADD_FAILURE() << "a phone recorded twice, its second caller let through "
                      << (after ? "after the first record's run had ended: "
                                : "while the first record's run was going on: ")
                      << line;
      }
    }
    for (const std::string& key : new_users) {
      if (!recorded.contains(key)) {
        ++f.lost;
        ADD_FAILURE() << "the new-user record of " << key << " is lost";
      }
    }
    // CAUGHT.LOG: one catch record per caught run, for a phone in the register.
    const Lines log = lines_of(files.at("caught.log"));
    f.torn += log.torn;
    std::set<std::string> logged;
    for (const std::string& line : log.whole) {
      const std::string key = caller_named(line);
      const auto call = by_key.find(key);
      if (call == by_key.end() ||
          stamps_masked(line) + kCrLf != catch_record(call->second->caller, kMaskedStamps) ||
          !(catches.contains(key) || failed.contains(key))) {
        ++f.foreign;
        ADD_FAILURE() << "CAUGHT.LOG holds a line that is no caught run's record: " << line;
        continue;
      }
      logged.insert(key);
      if (!phones.contains(call->second->caller.phone)) {
        ADD_FAILURE() << key << " was caught by a phone the register does not hold";
      }
    }
    for (const std::string& key : catches) {
      if (!logged.contains(key)) {
        ++f.lost;
        ADD_FAILURE() << "the catch record of " << key << " is lost";
      }
    }
    // The lockout list: the user name and alias of every caught call in lockout mode.
    const Lines list = lines_of(files.at(kLockoutList));
    f.torn += list.torn;
    std::set<std::string> listed;
    for (std::size_t i = 0; i < list.whole.size(); ++i) {
      const auto call = by_key.find(caller_named(list.whole[i]));
      if (call != by_key.end() && i + 1 < list.whole.size() &&
          list.whole[i] == call->second->caller.name &&
          list.whole[i + 1] == call->second->caller.alias &&
          (lockouts.contains(call->first) || failed.contains(call->first))) {
        listed.insert(call->first);
        ++i;
        continue;
      }
      ++f.foreign;
      ADD_FAILURE() << "the lockout list holds a line that is no lockout's: " << list.whole[i];
    }
    for (const std::string& key : lockouts) {
      if (!listed.contains(key)) {
        ++f.lost;
        ADD_FAILURE() << "the lockout of " << key << " is lost";
      }
    }
    // Each caught call's notice, whole, in the call's own folder, and nothing made beside it (the
    // notice is replaced by a file renamed over it). A failed run may leave the notice it made
    // empty.
    for (const Call& c : calls) {
      const std::string folder = "RUNS/" + c.key() + "/";
      for (const auto& [name, bytes] : files) {
        if (!name.starts_with(folder)) continue;
        const std::string entry = name.substr(folder.size());
        if (entry == "D.SYS" || entry == "C.CFG") continue;
        const bool whole = stamps_masked(bytes) == stamps_masked(notice(c.caller, kMaskedStamps));
        if (entry == "N.TXT" && (catches.contains(c.key()) || failed.contains(c.key())) &&
            (whole || (failed.contains(c.key()) && bytes.empty()))) {
          continue;
        }
        ++f.foreign;
        ADD_FAILURE() << name << " is no notice of a caught run's (" << bytes.size() << " bytes)";
      }
      if (catches.contains(c.key()) && !files.contains(folder + "N.TXT")) {
        ++f.lost;
        ADD_FAILURE() << "the notice of " << c.key() << " is lost";
      }
    }
    EXPECT_EQ(f.torn, 0) << "torn lines";
    return f;
  }

  void report(const Share& share, const std::string& round, const Figures& f,
              const std::vector<Machine>& machines) {
    std::string who;
    for (const Machine& m : machines) {
      who += (who.empty() ? "" : ", ") + std::string(1, m.prefix) + " " + std::to_string(m.calls);
    }
    std::string failures;
    for (const auto& [message, count] : f.failure_messages) {
      failures += " (" + std::to_string(count) + " " + message + ")";
    }
    std::printf(
        "%s, %s: %d calls (%s) in %.0f s: %d new users, %d caught, %d locked out; "
        "lost records %d, torn lines %d, lines of no run %d, callers let through %d "
        "(%d after the first record, %d at the same instant), runs ending in a failure %d%s, "
        "other ends %d\n",
        share.name.c_str(), round.substr(0, round.find('.')).c_str(), f.calls, who.c_str(),
        seconds_, f.new_users, f.catches, f.lockouts, f.lost, f.torn, f.foreign,
        f.let_through_after + f.let_through_at_once, f.let_through_after, f.let_through_at_once,
        f.failures, failures.c_str(), f.not_ended);
    std::fflush(stdout);
  }

  // One new user's call on guest a over CIFS, after the shell commands `before`: "a new user",
  // "caught", or the message of the failure it ended in.
  std::string one_call_on_a(const std::string& round, const Call& call,
                            const std::string& before = "") {
    const std::vector<Machine> machine = {{'A', "a", kCifs.client_mount + "/" + round, 1}};
    const auto outcomes = run(round, machine, 1, {}, before);
    const auto outcome = outcomes.find(call.key());
    if (outcome == outcomes.end()) return "no run";
    const std::optional<Ended> ended = end_of(call, outcome->second.output);
    if (!ended) return "an end of no kind: " + outcome->second.output;
    switch (ended->end) {
      case End::new_user:
        return "a new user";
      case End::caught:
        return "caught";
      case End::failed:
        return ended->failure;
    }
    return "";
  }

  // Two clients, and on NFS the server's own node, calling at once with phones drawn from a
  // few: most callers are caught by a record another machine wrote; every third call in
  // lockout mode.
  void drawn_phones_round(const Share& share, const std::string& round, int at_once) {
    std::mt19937 random(kSeed);
    std::uniform_int_distribution<int> phone(0, kPhones - 1);
    std::vector<Machine> machines = {{'A', "a", share.client_mount + "/" + round, kCallsPerClient},
                                     {'B', "b", share.client_mount + "/" + round, kCallsPerClient}};
    if (share.nfs) machines.push_back({'S', "s", server_folder(share, round), kCallsOnServer});
    std::vector<Call> calls;
    for (const Machine& m : machines) {
      for (int i = 1; i <= m.calls; ++i) {
        const std::string key = std::string(1, m.prefix) + std::to_string(i);
        calls.push_back({m.prefix, i, caller_for(key, phone_text(phone(random))), i % 3 == 0});
      }
    }
    prepare(share, round, calls);
    if (HasFatalFailure()) return;
    const auto outcomes = run(round, machines, at_once);
    const Figures f = check(calls, outcomes, shared_files(share, round));
    report(share, round, f, machines);
    EXPECT_GT(f.catches, f.calls / 3) << "too few callers caught for the round to mean much";
  }

  // Both clients' new users share each phone and call at the same moment: one of each pair
  // must be recorded and the other caught.
  void same_instant_round(const Share& share, const std::string& round, int pairs, int gap_ms) {
    std::vector<Machine> machines = {{'A', "a", share.client_mount + "/" + round, pairs},
                                     {'B', "b", share.client_mount + "/" + round, pairs}};
    std::vector<Call> calls;
    for (const Machine& m : machines) {
      for (int i = 1; i <= pairs; ++i) {
        const std::string key = std::string(1, m.prefix) + std::to_string(i);
        calls.push_back({m.prefix, i, caller_for(key, phone_text(i)), i % 3 == 0});
      }
    }
    prepare(share, round, calls);
    if (HasFatalFailure()) return;
    const auto outcomes = run(round, machines, 4, gap_ms);
    const Figures f = check(calls, outcomes, shared_files(share, round));
    report(share, round, f, machines);
    EXPECT_EQ(f.new_users, pairs) << "one new user per phone";
  }

  double seconds_ = 0;
};

int at_once(int fallback) {
  const std::string chosen = environment("TWINCATCH_NETFS_AT_ONCE");
  return chosen.empty() ? fallback : std::atoi(chosen.c_str());
}

TEST_F(NetfsTest, Nfs4DrawnPhones) { drawn_phones_round(kNfs4, fresh("V4DRAWN"), at_once(2)); }
TEST_F(NetfsTest, Nfs4SameInstant) { same_instant_round(kNfs4, fresh("V4SAME"), 40, 300); }
TEST_F(NetfsTest, Nfs3DrawnPhones) { drawn_phones_round(kNfs3, fresh("V3DRAWN"), at_once(2)); }
TEST_F(NetfsTest, Nfs3SameInstant) { same_instant_round(kNfs3, fresh("V3SAME"), 40, 300); }
// One node on each machine: the set-up the README gives for an SMB share.
TEST_F(NetfsTest, CifsDrawnPhones) { drawn_phones_round(kCifs, fresh("SMBDRAWN"), at_once(1)); }
// Four nodes on each machine through one CIFS mount. The Linux client gives a new open of a
// file the server handle of another open with the same flags, and closing one lets the other's
// lock go; before the doors of one machine took turns with each file, a read or write inside
// a door's own lock was refused now and then, and a lock left behind outlasted another door's
// wait.
TEST_F(NetfsTest, CifsFourNodesOnEachMachine) {
  drawn_phones_round(kCifs, fresh("SMBFOUR"), at_once(4));
}
// The turn is a lock of the machine's own, named after the file: while another program on the
// machine holds the register's turn, a door there waits its second and gives up without
// touching the register ("Permission denied"); once the turn is free, the call is recorded.
TEST_F(NetfsTest, CifsDoorsOfOneMachineTakeTurns) {
  const std::string round = fresh("SMBTURN");
  const Call call{'A', 1, caller_for("A1", phone_text(1)), false};
  prepare(kCifs, round, {call});
  if (HasFatalFailure()) return;
  const std::string numbers = kCifs.client_mount + "/" + round + "/numbers.dat";
  // Held for longer than a door on a share waits, from a second before the door starts.
  const int held_seconds = textio::kShareWaitMilliseconds / 1000 + 3;
  const std::string hold_the_turn = "T=/run/lock/twincatch-smb-$(printf %x $(stat -c %d " +
                                    numbers + "))-$(printf %x $(stat -c %i " + numbers +
                                    ")).lock; flock -x $T sleep " + std::to_string(held_seconds) +
                                    " & sleep 1; ";
  const Clock::time_point holding_from = Clock::now();
  EXPECT_EQ(one_call_on_a(round, call, hold_the_turn), "Permission denied");
  EXPECT_EQ(shared_files(kCifs, round).at("numbers.dat"), "");

  // The holder has let go.
  std::this_thread::sleep_until(holding_from + std::chrono::seconds(held_seconds + 2));
  EXPECT_EQ(one_call_on_a(round, call), "a new user");
  EXPECT_EQ(stamps_masked(shared_files(kCifs, round).at("numbers.dat")),
            new_user_record(call.caller, kMaskedStamps));
}
// Where the machine has no folder for its turns (here /run/lock not open to every user, and the
// guest's /tmp, the host's, read-only), the door stops without touching the register; with
// /run/lock open to every user again, the call is recorded.
TEST_F(NetfsTest, CifsADoorWithoutItsTurnStops) {
  const std::string round = fresh("SMBNOTURN");
  const Call call{'A', 1, caller_for("A1", phone_text(1)), false};
  prepare(kCifs, round, {call});
  if (HasFatalFailure()) return;
  struct OpenAgain {
    ~OpenAgain() { run_in_guests({{"a", "chmod 1777 /run/lock"}}); }
  } open_again;
  EXPECT_EQ(one_call_on_a(round, call, "chmod 0755 /run/lock; "), "Path/File access error");
  EXPECT_EQ(shared_files(kCifs, round).at("numbers.dat"), "");

  ASSERT_TRUE(run_in_guests({{"a", "chmod 1777 /run/lock"}}));
  EXPECT_EQ(one_call_on_a(round, call), "a new user");
  EXPECT_EQ(stamps_masked(shared_files(kCifs, round).at("numbers.dat")),
            new_user_record(call.caller, kMaskedStamps));
}
TEST_F(NetfsTest, CifsSameInstant) { same_instant_round(kCifs, fresh("SMBSAME"), 40, 300); }

}  // namespace
}  // namespace twincatch_test
