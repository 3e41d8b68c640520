#pragma once
// A run of the built door as a row of a table: the node's files before the run, what standard
// output gets, and the files the run adds or rewrites. Every other file must stay as it was, and
// standard error must get the copy of the report line when there is one, and nothing else.

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/door_texts.h"
#include "tests/support/node.h"
#include "tests/support/rows.h"

namespace twincatch_test {

using Files = std::map<std::string, std::string>;

// The clock of a row unless it sets its own: 14:05 on 7 March, running, as Stamps{} has it.
inline constexpr const char* kAt1405 = "@2001-03-07 14:05:00";

// A run's stamps are its own: with every hh:mm and mm-dd of a text masked as these, the records
// of many runs at once are known.
inline const Stamps kMaskedStamps{"hh:mm", "mm-dd"};
std::string stamps_masked(const std::string& text);

// Each text followed by CR LF.
std::string lines(std::initializer_list<std::string_view> texts);

// A configuration file of seven entries: the three paths, an unused one, the lockout flag and
// two unused ones.
std::string configuration(std::string_view drop_file, std::string_view notice,
                          std::string_view lockout_list, std::string_view lockout_flag);

// The test data's DOOR.SYS (52 lines as a host writes them) with the caller's four lines
// replaced, cut to `line_count` lines or extended with lines "EXTRA".
std::string drop_file(const Caller& caller = {}, int line_count = 52);

Files with(Files files, const std::string& name, const std::string& bytes);
Files without(Files files, const std::string& name);

// --- nodes -------------------------------------------------------------------------------

// A node of one call: door.cfg naming DOOR.SYS, NOTICE.TXT and LOCKOUT.TXT with `lockout_flag`,
// the caller's DOOR.SYS, and NUMBERS.DAT holding `register_bytes`.
Files node_files(std::string_view register_bytes, std::string_view lockout_flag = "N",
                 const Caller& caller = {});

// What an earlier call left in each file a run writes.
inline const std::string kOlderRecord =
    "111-111-1111 EARLIER CALLER of TULSA, OK at 09:30 on 02-14\r\n";
inline const std::string kOlderCatch =
    "EARLIER CALLER a.k.a., EC using 111-111-1111 got caught on 02-14 at 09:31\r\n";
inline const std::string kOlderNotice = "an older notice that the run must leave alone\r\n";
inline const std::string kOlderLockouts = "EARLIER CALLER\r\nEC\r\n";

// JANE ROE's call in lockout mode, with earlier data in every file it writes: as a new user (an
// older caller in the register), and caught (her own record in it).
Files new_user_node();
Files catch_node();

struct DoorCase {
  std::string name = {};
  Files before = {};
  std::string output = {};  // standard output, report locations masked
  Files changed = {};       // files the run adds or rewrites
  std::vector<std::string> arguments = {"door.cfg"};
  std::string faketime = kAt1405;
  // Another program holds this file while the door runs: a flock (or a record lock) on POSIX;
  // on Windows another program's open that shares nothing (exclusive) or only with readers
  // (shared), and no record lock.
  std::string locked = {};
  Hold hold = Hold::exclusive;
  // The outcome holds for a POSIX lock only: on Windows a holder that shares nothing keeps
  // every other open out, even the shared one.
  bool posix_lock = false;
  // A row that sets any of the fields below needs a POSIX host; elsewhere it is not run.
  std::vector<std::string> read_only = {};   // no write bit for anyone
  std::vector<std::string> unreadable = {};  // no permission at all; the door runs unprivileged
  long long file_size_limit = -1;            // RLIMIT_FSIZE: the disk is full past this size
  bool posix_path = false;                   // names a POSIX file such as /dev/full
};

// A row shows as its name where GoogleTest prints it.
void PrintTo(const DoorCase& c, std::ostream* out);

// Runs the row; on a host that cannot make its situation, the test is skipped.
void run_door_case(const DoorCase& c);

// The report line of an expected output, as standard error gets it ("" when there is none).
std::string error_copy(const std::string& output);

// The run ended by itself with status 0, printed `output` (locations masked) with the report
// line copied to standard error, and left exactly `files` in the node.
void expect_run(const Node& node, const RunResult& result, const std::string& output,
                const Files& files);

}  // namespace twincatch_test
