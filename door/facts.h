#pragma once
// What the door reads and writes, said once: the door's steps and twincatch-check both take
// these, so the checker's advice cannot drift from what the door does.

#include <string_view>

namespace door {

// The door's own files, in the folder it runs in.
inline constexpr std::string_view kRegisterName = "numbers.dat";
inline constexpr std::string_view kCaughtLogName = "caught.log";

// Only the start of a register line is the key; the rest is free text for the sysop.
inline constexpr long kKeyLength = 12;

// The configuration's first seven fields are its entries.
inline constexpr int kConfigurationEntries = 7;

// Line numbers in the DOOR.SYS layout that hosts write; all 52 lines are read.
inline constexpr int kDropFileLines = 52;
inline constexpr int kUserNameLine = 10;
inline constexpr int kCityLine = 11;
inline constexpr int kHomePhoneLine = 12;
inline constexpr int kAliasLine = 36;
// Not read by the door: how many times the caller has called, this call included, which tells
// twincatch-check a returning caller from a new one.
inline constexpr int kTimesOnLine = 16;

// What each file is to the run, as the failure context names it.
inline constexpr std::string_view kConfigurationRole = "the configuration file";
inline constexpr std::string_view kDropFileRole = "the drop file";
inline constexpr std::string_view kRegisterRole = "the register";
inline constexpr std::string_view kCatchLogRole = "caught.log";
inline constexpr std::string_view kNoticeRole = "the notice";
inline constexpr std::string_view kLockoutListRole = "the lockout list";

// Lockout mode is on for a lockout flag (entry 5) of exactly "Y" or "y".
bool lockout_flag_on(std::string_view flag);

// The records the door writes, item by item between the caller's values.
// New-user record: "<phone> <name> of <city> at hh:mm on mm-dd".
inline constexpr std::string_view kRecordAfterPhone = " ";
inline constexpr std::string_view kRecordBeforeCity = " of ";
inline constexpr std::string_view kRecordBeforeTime = " at ";
inline constexpr std::string_view kRecordBeforeDate = " on ";
// Catch record: "<name> a.k.a., <alias> using <phone> got caught on mm-dd at hh:mm".
inline constexpr std::string_view kCatchBeforeAlias = " a.k.a., ";
inline constexpr std::string_view kCatchBeforePhone = " using ";
inline constexpr std::string_view kCatchBeforeDate = " got caught on ";
inline constexpr std::string_view kCatchBeforeTime = " at ";

// The notice: a display file in the @-macro format that the host interprets. Two of its lines
// carry caller text after their start: line 9 the user name, line 10 the home phone. Both start
// in the fifth position.
inline constexpr int kNoticeIndentColumn = 5;
inline constexpr std::string_view kNoticeCaughtText = "@X0BZeze's Duza Varovo caught ";
inline constexpr std::string_view kNoticeUsingText = "using the number ";
// A line the door writes into the notice that is made of its own text only:
inline constexpr std::string_view kNoticeClearScreenMacro = "@CLS@";
inline constexpr std::string_view kNoticeUserMacro = "@USER@";
inline constexpr std::string_view kNoticePauseMacro = "@PAUSE@";

}  // namespace door
