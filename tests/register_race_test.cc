// Two new accounts with one phone at the same moment: several nodes whose new users share a
// phone, started together, again and again. One of them is the new user; every other one must
// find that record and be caught, whatever the timing, and none may end in a collision. The same
// test on both builds: on Windows each run is the Windows door under wine.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/door_case.h"
#include "tests/support/door_texts.h"
#include "tests/support/node.h"

namespace twincatch_test {
namespace {

constexpr int kNodesAtOnce = 8;
#ifdef _WIN32
constexpr int kRounds = 100;  // a run under wine starts some ten times slower
#else
constexpr int kRounds = 200;
#endif
const std::string kPhone = "555-777-0001";
const std::string kEarlierRecord = "111-111-1111 EARLIER CALLER of TULSA, OK at 09:30 on 02-14\r\n";

Caller caller_of(int node) {
  const std::string n = std::to_string(node);
  return {"CALLER " + n, "CITY " + n, kPhone, "A" + n};
}

// The lines of a file, each without its CR LF.
std::vector<std::string> lines_of(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find(kCrLf, start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + kCrLf.size();
  }
  return lines;
}

struct RoundCount {
  int new_users = 0;  // runs that said "new user"
  int caught = 0;     // runs that said "already has an account"
  int collided = 0;   // runs that ended in Permission denied
  int other = 0;      // anything else
  int records = 0;    // new-user records for the phone in NUMBERS.DAT afterwards
  int catches = 0;    // lines in CAUGHT.LOG afterwards
};

RoundCount run_round() {
  Node node;
  node.write_file("numbers.dat", kEarlierRecord);
  for (int n = 1; n <= kNodesAtOnce; ++n) {
    const std::string number = std::to_string(n);
    node.write_file("D" + number + ".SYS", drop_file(caller_of(n)));
    node.write_file("C" + number + ".CFG",
                    configuration("D" + number + ".SYS", "N" + number + ".TXT", "L.TXT", "N"));
  }
  // Every process is started before any is waited for.
  std::vector<Node::Process> started;
  for (int n = 1; n <= kNodesAtOnce; ++n) {
    RunOptions options;
    options.standard_output = node.outside("O" + std::to_string(n));
    options.standard_error = node.outside("E" + std::to_string(n));
    started.push_back(node.start({"C" + std::to_string(n) + ".CFG"}, options));
  }
  RoundCount count;
  for (int n = 1; n <= kNodesAtOnce; ++n) {
    EXPECT_EQ(Node::wait_for(started[n - 1]), 0) << "run " << n;
    const std::string output =
        with_location_masked(read_bytes(node.outside("O" + std::to_string(n))));
    const std::string name = caller_of(n).name;
    if (output == kBannerOutput + new_user_output(name)) {
      ++count.new_users;
    } else if (output == kBannerOutput + caught_output(name)) {
      ++count.caught;
    } else if (output.find(report_line("Permission denied")) != std::string::npos) {
      ++count.collided;
    } else {
      ++count.other;
      ADD_FAILURE() << "run " << n << " printed: " << output;
    }
  }
  for (const std::string& line : lines_of(node.read_file("numbers.dat"))) {
    if (line.starts_with(kPhone)) ++count.records;
  }
  if (node.exists("caught.log")) count.catches = lines_of(node.read_file("caught.log")).size();
  return count;
}

TEST(RegisterRaceTest, OnePhoneAtOneInstantGivesOneNewUserAndCatchesTheRest) {
  int rounds_with_two = 0, callers_let_through = 0, collisions = 0, others = 0;
  for (int round = 1; round <= kRounds; ++round) {
    const RoundCount c = run_round();
    if (c.records > 1) ++rounds_with_two;
    callers_let_through += c.new_users - 1;
    collisions += c.collided;
    others += c.other;
    EXPECT_EQ(c.records, 1) << "round " << round;
    EXPECT_EQ(c.new_users, 1) << "round " << round;
    EXPECT_EQ(c.caught, kNodesAtOnce - 1) << "round " << round;
    EXPECT_EQ(c.catches, kNodesAtOnce - 1) << "round " << round;
  }
  std::printf(
      "%d rounds of %d new users with one phone started together: %d rounds with more than one "
      "new-user record, %d callers let through, %d runs ended in Permission denied, %d otherwise\n",
      kRounds, kNodesAtOnce, rounds_with_two, callers_let_through, collisions, others);
  EXPECT_EQ(collisions, 0);
}

}  // namespace
}  // namespace twincatch_test
