#pragma once
// What the one-line report cannot say on a board with many nodes and paths: which step of the
// run failed and on which file. Every open names the file's role, the channel keeps its
// context (FailureContext, textio/failure.h), every failure raised on it carries a copy, and
// the copy of a report on standard error and in the system log shows it. The console report
// itself never changes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textio/dos_view.h"
#include "textio/failure.h"
#include "textio/run.h"

namespace textio {

// What the run does with a file on a channel (FileUse, textio/failure.h) and its role ("the
// register") as words: "opening the register" until a reading open has succeeded, "reading the
// register" after; "appending to caught.log", "writing the notice". Empty for an empty role.
std::string step_text(FileUse use, std::string_view role);

// The context of an open of `name` on `host` before its lookup: the name as the door used it, and
// the drive and current folder (components from the drive's root; nullopt when there is none) a
// relative name is taken from.
FailureContext opening_context(host::Host& host, std::string step, std::string_view name,
                               char drive,
                               const std::optional<std::vector<std::string>>& current_folder);
// Once the name has been looked up: the host path it resolved to or, for a name that did not
// resolve, the host folder where the lookup stopped (empty host path), with the entries there
// that share the name's 8.3 name when that is why.
void note_location(FailureContext& context, const HostLocation& where);

// `opening the register "numbers.dat" (/bbs/numbers.dat)`; for a name that did not resolve
// `(looked up in /bbs)`, or `(relative to /bbs)` when it failed before any lookup; entries that
// share the name's 8.3 name are named after the folder: `(looked up in /bbs: NODE.CFG could be
// "node.cfg1" or "node.cfg2")`. Bytes that a log or a terminal would act on are escaped
// (log_safe).
std::string context_text(const FailureContext& context);

// `text` with every byte below 32, 127 and 128 to 159 written as \xNN: names and caller text
// can hold them, and in a log line or on a terminal they would end the line or act as controls.
// Bytes from 160 up stay, unlike in the checker's printable(), which escapes every byte above
// 126: a log keeps a DOS name's code page 437 letters as the sysop typed them, while the
// checker's findings are advice to read on any terminal, in plain ASCII.
std::string log_safe(std::string_view text);

// Where a line for the sysop goes: the system log always, standard error as the caller decides.
enum class LogLevel { failure, warning, notice };
// Writes `line` (no line end) to the run's system log at the level's priority, and, when
// `to_standard_error`, to standard error as "twincatch: <line>" and LF.
void write_log_line(Run& run, LogLevel level, std::string_view line, bool to_standard_error);

// A warning about the file of `about` (channel_context(), textio/channels.h): "warning:
// <context>: <what>" (escaped) to the system log, and to standard error unless that is the
// console's own file, where a line of its own would change what the console shows.
void warn(Run& run, const FailureContext& about, std::string_view what);

// What the run did that the sysop wants to hear of (a catch, a lockout): `line` (already
// escaped) to the system log at notice priority, and to standard error as warn() does.
void tell_sysop(Run& run, std::string_view line);

// For the door's other programs: "<program>: <line>" to the system log at error priority and,
// with a line end, to standard error. `line` is escaped already.
void report_program_problem(Run& run, std::string_view program, std::string_view line);

}  // namespace textio
