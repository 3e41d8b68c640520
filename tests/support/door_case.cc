/*
 * Runs one row of a door test and checks everything the run leaves behind. The helpers build file
 * sets as maps from name to bytes, so a row can be composed before any directory exists.
 * run_door_case writes such a map into a fresh Node, sets modes and a hold on a file, runs the
 * door once, then lays the row's changed files over the initial ones. expect_run compares the
 * result with that map and with the expected output, from which error_copy works out standard
 * error.
 */
#include "tests/support/door_case.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <optional>
#include <regex>

namespace twincatch_test {

namespace {

#ifndef _WIN32
constexpr const char* kNobody = kOtherUser;
#endif

}  // namespace

// What standard error gets for an expected output: the catch's line for the sysop, the
// lockout's once the list is written (no failure after it), then the report line.
std::string error_copy(const std::string& output) {
  std::string copy;
  if (output.find(kCaughtText) != std::string::npos) copy += kCaughtLineCut;
  const std::size_t at = output.find(" in module ");
  if (at == std::string::npos) {
    if (output.find(kLockoutText) != std::string::npos) copy += kLockedOutLineCut;
    return copy;
  }
  // The report line starts after the last CR LF before " in module ", so the expected output needs
  // one there; report_output puts it in front.
  const std::size_t start = output.rfind(kCrLf, at) + kCrLf.size();
  return copy + "twincatch: " + output.substr(start, output.find(kCrLf, start) - start) + "\n";
}

std::string lines(std::initializer_list<std::string_view> texts) {
  std::string bytes;
  for (std::string_view text : texts) bytes.append(text).append(kCrLf);
  return bytes;
}

std::string configuration(std::string_view drop_file, std::string_view notice,
                          std::string_view lockout_list, std::string_view lockout_flag) {
  // Empty entries still give a bare CR LF, which keeps the lockout flag on the fifth line.
  return lines({drop_file, notice, lockout_list, "", lockout_flag, "", ""});
}

std::string drop_file(const Caller& caller, int line_count) {
  const std::string fixture = testdata("door/DOOR.SYS");
  std::vector<std::string> all;
  // The fixture must end in CR LF, because each step moves on from the line end just found.
  for (std::size_t start = 0; start < fixture.size();) {
    const std::size_t end = fixture.find(kCrLf, start);
    all.push_back(fixture.substr(start, end - start));
    start = end + kCrLf.size();
  }
  EXPECT_EQ(all.size(), 52u);
  // A failed EXPECT does not stop the function, so this keeps the indexes below in range.
  all.resize(52);
  all[9] = caller.name;
  all[10] = caller.city;
  all[11] = caller.phone;
  all[35] = caller.alias;
  // Cutting comes after the replacements: a count of 11 keeps name and city but drops phone and
  // alias, and 54 adds two lines "EXTRA".
  all.resize(static_cast<std::size_t>(line_count), "EXTRA");
  std::string bytes;
  for (const std::string& line : all) bytes += line + kCrLf;
  return bytes;
}

// The map is taken by value, so the caller's set stays unchanged; an existing name gets the new
// bytes.
Files with(Files files, const std::string& name, const std::string& bytes) {
  files[name] = bytes;
  return files;
}

Files without(Files files, const std::string& name) {
  files.erase(name);
  return files;
}

Files node_files(std::string_view register_bytes, std::string_view lockout_flag,
                 const Caller& caller) {
  return {{"door.cfg", configuration("DOOR.SYS", "NOTICE.TXT", "LOCKOUT.TXT", lockout_flag)},
          {"DOOR.SYS", drop_file(caller)},
          {"numbers.dat", std::string(register_bytes)}};
}

Files new_user_node() { return node_files(kOlderRecord, "Y"); }

Files catch_node() {
  // The register holds the same default Caller that drop_file writes, so the phone is already on
  // file.
  Files files = node_files(new_user_record(Caller{}), "Y");
  files["caught.log"] = kOlderCatch;
  files["NOTICE.TXT"] = kOlderNotice;
  files["LOCKOUT.TXT"] = kOlderLockouts;
  return files;
}

void expect_run(const Node& node, const RunResult& result, const std::string& output,
                const Files& files) {
  EXPECT_TRUE(result.exited) << "signal " << result.signal;
  // Status 0 is expected even of a run that reports a failure.
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(with_location_masked(result.standard_output), output);
  EXPECT_EQ(with_catch_lines_cut(with_context_cut(with_location_masked(result.standard_error))),
            error_copy(output));
  expect_files(node, files);
}

void PrintTo(const DoorCase& c, std::ostream* out) { *out << c.name; }

void run_door_case(const DoorCase& c) {
  SCOPED_TRACE(c.name);
#ifdef _WIN32
  if (c.file_size_limit >= 0 || (!c.locked.empty() && (c.hold == Hold::record || c.posix_lock)) ||
      !c.read_only.empty() || !c.unreadable.empty() || c.posix_path) {
    // File-size limits, record locks and what only a POSIX lock lets through, POSIX modes and
    // paths; tests/windows/both_builds_test.sh runs such rows the Windows way.
    GTEST_SKIP() << c.name << ": needs a POSIX host";
  }
#endif
  Node node;
  node.write_files(c.before);
  RunOptions options;
  options.faketime = c.faketime;
  options.file_size_limit = c.file_size_limit;
  std::vector<std::string> arguments = c.arguments;
  RunResult result;
#ifndef _WIN32
  for (const std::string& name : c.read_only) ::chmod(node.path(name).c_str(), 0444);
  for (const std::string& name : c.unreadable) ::chmod(node.path(name).c_str(), 0);
  // Root bypasses permission bits, so mode 0 alone would not keep the door out.
  if (!c.unreadable.empty() && ::geteuid() == 0) {
    // Nothing is unreadable to root: the door runs as nobody, who can reach the node.
    if (const std::string cannot = not_runnable_as_other_user(TWINCATCH_BINARY); !cannot.empty()) {
      GTEST_SKIP() << c.name << ": " << cannot;
    }
    ::chmod(std::filesystem::path(node.root()).parent_path().c_str(), 0755);
    options.faketime.clear();  // its shared memory is root's; these rows write no stamp
    options.binary = kSetpriv;
    // setpriv takes the door's place as the program, so its options and the door's path go before
    // the row's own arguments.
    arguments.insert(arguments.begin(),
                     {"--reuid=" + std::string(kNobody), "--regid=" + std::string(kNobody),
                      "--clear-groups", TWINCATCH_BINARY});
  }
#endif
  {
    // The hold lasts for this block only, ending before expect_run reads the files.
    std::optional<HeldLock> lock;
    if (!c.locked.empty()) lock.emplace(node.path(c.locked), c.hold);
    result = node.run(arguments, options);
  }
#ifndef _WIN32
  // Without read permission again, an unprivileged test could not compare these files.
  for (const std::string& name : c.unreadable) ::chmod(node.path(name).c_str(), 0644);
#endif
  Files expected = c.before;
  for (const auto& [name, bytes] : c.changed) expected[name] = bytes;
  expect_run(node, result, c.output, expected);
}

// The word boundaries leave phones alone: in 214-555-0134 no two digits stand by themselves on
// both sides of a hyphen, while "14:05 on 03-07" becomes "hh:mm on mm-dd".
std::string stamps_masked(const std::string& text) {
  static const std::regex times(R"(\b\d\d:\d\d\b)");
  static const std::regex dates(R"(\b\d\d-\d\d\b)");
  return std::regex_replace(std::regex_replace(text, times, kMaskedStamps.time), dates,
                            kMaskedStamps.date);
}

}  // namespace twincatch_test
