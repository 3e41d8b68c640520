#pragma once
// What the door writes, as the tests expect it: its console messages, its failure report, its
// records and its notice. Spelled out here instead of taken from the door, so that a wrong text
// in the door fails the tests. Header only, for the fuzz targets too.

#include <string>
#include <string_view>
#include <vector>

namespace twincatch_test {

inline const std::string kCrLf = "\r\n";
// The end of the door's lines on standard error: the system's own, as its other programs'.
#ifdef _WIN32
inline const std::string kMessageLineEnd = "\r\n";
#else
inline const std::string kMessageLineEnd = "\n";
#endif

// The caller of a drop file, by the four lines the door reads; JANE ROE of the test data's
// DOOR.SYS unless changed.
struct Caller {
  std::string name = "JANE ROE";
  std::string city = "DALLAS, TX";
  std::string phone = "214-555-0134";
  std::string alias = "JR";
};

// The stamps a run writes in its records; those of a call at 14:05 on 7 March unless changed.
struct Stamps {
  std::string time = "14:05";
  std::string date = "03-07";
};

// Console messages: the text that follows the caller's name.
inline const std::string kNewUserText =
    " is a legitmate new user.  Adding to phone # to NUMBERS.DAT.";
inline const std::string kCaughtText = " already has an account!!!!!  Adding record to CAUGHT.LOG.";
// The lockout message: five bells and a cursor-up, each an item of its own line, then this text,
// the caller's name, " to " and the lockout list's path.
inline const std::string kLockoutBells = "\a\a\a\a\a";
inline const std::string kCursorUp = "\x1e";
inline const std::string kLockoutText = "Lockout mode selected.  Adding ";

// Redirected standard output, item by item with the line ends the console gives them. The
// banner is an empty item and its line end.
inline const std::string kBannerOutput = "\r\n";
inline std::string new_user_output(std::string_view name) {
  return std::string(name) + kNewUserText + kCrLf;
}
inline std::string caught_output(std::string_view name) {
  return std::string(name) + kCaughtText + kCrLf;
}
inline std::string lockout_output(std::string_view name, std::string_view list) {
  return kLockoutBells + kCrLf + kCursorUp + kCrLf + kLockoutText + std::string(name) + " to " +
         std::string(list) + "." + kCrLf;
}

// The failure report, its location masked as with_location_masked() masks it.
inline std::string report_line(std::string_view message) {
  return std::string(message) + " in module Vaze0001 at address XXXX:XXXX";
}
// As standard output gets it: on a line of its own.
inline std::string report_output(std::string_view message) {
  return kCrLf + report_line(message) + kCrLf;
}
// As standard error gets it, where hosts log it.
inline std::string report_copy(std::string_view message) {
  return "twincatch: " + report_line(message) + kMessageLineEnd;
}

// What a catch tells the sysop (the system log; standard error gets "twincatch: " before it):
// the caller, and where the phone is on file, `record` being the start of that register line.
inline std::string caught_line(const Caller& caller, std::string_view register_path, int line,
                               std::string_view record) {
  return "caught: \"" + caller.name + "\" a.k.a. \"" + caller.alias + "\" with home phone \"" +
         caller.phone + "\" on file at " + std::string(register_path) + ":" + std::to_string(line) +
         " \"" + std::string(record) + "\"";
}
// What a lockout tells the sysop, for the list named `list` in the configuration.
inline std::string locked_out_line(const Caller& caller, std::string_view list,
                                   std::string_view list_path) {
  return "locked out: \"" + caller.name + "\" and alias \"" + caller.alias +
         "\" added to the lockout list \"" + std::string(list) + "\" (" + std::string(list_path) +
         ")";
}
// Either, as standard error gets it.
inline std::string sysop_copy(std::string_view line) {
  return "twincatch: " + std::string(line) + kMessageLineEnd;
}

// A line of NUMBERS.DAT for a new user.
inline std::string new_user_record(const Caller& caller, const Stamps& stamps = {}) {
  return caller.phone + " " + caller.name + " of " + caller.city + " at " + stamps.time + " on " +
         stamps.date + kCrLf;
}
// A line of CAUGHT.LOG.
inline std::string catch_record(const Caller& caller, const Stamps& stamps = {}) {
  return caller.name + " a.k.a., " + caller.alias + " using " + caller.phone + " got caught on " +
         stamps.date + " at " + stamps.time + kCrLf;
}
// The two lines a lockout adds to the lockout list.
inline std::string lockout_lines(const Caller& caller) {
  return caller.name + kCrLf + caller.alias + kCrLf;
}
// The notice file, all 16 lines.
inline std::string notice(const Caller& caller, const Stamps& stamps = {}) {
  return "@CLS@\r\n"
         "\r\n"
         "\r\n"
         "\r\n"
         "@X0ETO:      @USER@\r\n"
         "FROM:    DUZA WARDEN\r\n"
         "\r\n"
         "\r\n"
         "    @X0BZeze's Duza Varovo caught " +
         caller.name +
         " trying to create a second account\r\n"
         "    using the number " +
         caller.phone + " at " + stamps.time + " on " + stamps.date +
         ".\r\n"
         "\r\n"
         "\r\n"
         "\r\n"
         "\r\n"
         "@X0B\r\n"
         "@PAUSE@\r\n";
}

// The door's notice as twincatch-notice gives it to a terminal, up to its pause and after it,
// with the texts shown for the caught name, the name from the drop file and the phone.
inline std::vector<std::string> notice_shown(std::string_view name, std::string_view user_name,
                                             std::string_view phone, const Stamps& stamps = {}) {
  const std::string esc = "\x1b";
  const std::string light_cyan = esc + "[0;96;40m";
  return {esc + "[2J" + esc + "[H\r\n\r\n\r\n\r\n" + esc + "[0;93;40mTO:      " +
              std::string(user_name) + "\r\nFROM:    DUZA WARDEN\r\n\r\n\r\n    " + light_cyan +
              "Zeze's Duza Varovo caught " + std::string(name) +
              " trying to create a second account\r\n    using the number " + std::string(phone) +
              " at " + stamps.time + " on " + stamps.date + ".\r\n\r\n\r\n\r\n\r\n" + light_cyan +
              "\r\n",
          "\r\n" + esc + "[0m"};
}

}  // namespace twincatch_test
