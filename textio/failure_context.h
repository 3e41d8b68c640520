#pragma once
// What the one-line report cannot say on a board with many nodes and paths: which step of the
// run failed and on which file. The door names its steps, every open notes its file, and the
// copy of a report on standard error and in the system log carries both. The console report
// itself never changes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textio {

// The step of the run going on from now until the next one begins, as the door names it
// ("opening the register"). `step` must outlive the run: a literal.
void begin_step(const char* step);

// An open notes the name it was given as the door used it, and the drive and current folder
// (components from the drive's root; nullopt when there is none) a relative name is taken from;
// then, when the name has been looked up, the host path it resolved to or, for a name that did
// not resolve, the host folder where the lookup stopped (empty host path).
void note_file_name(std::string_view name, char drive,
                    const std::optional<std::vector<std::string>>& current_folder);
void note_file_location(std::string_view host_path, std::string_view folder);
// For a name that did not resolve because several entries of that folder share the 8.3 name
// `short_name` of the component looked for: those entries (none: nothing of the kind).
void note_colliding_entries(std::string_view short_name, const std::vector<std::string>& entries);

// The step and file as plain values, for the report and the warnings.
struct FailureContext {
  std::string step = {};  // empty before the first step
  bool has_file = false;
  std::string name = {};
  std::string host_path = {};   // empty: the name did not resolve
  std::string folder = {};      // where it was looked up, or the folder it is taken from
  bool looked_up = false;       // the lookup on the host began
  std::string short_name = {};  // an 8.3 name that several entries share...
  std::vector<std::string> colliding = {};  // ...these, in the folder looked up in
};
FailureContext failure_context();

// `opening the register "numbers.dat" (/bbs/numbers.dat)`; for a name that did not resolve
// `(looked up in /bbs)`, or `(relative to /bbs)` when it failed before any lookup; entries that
// share the name's 8.3 name are named after the folder: `(looked up in /bbs: NODE.CFG could be
// "node.cfg1" or "node.cfg2")`. Bytes that a log or a terminal would act on are escaped
// (log_safe).
std::string context_text(const FailureContext& context);

// `text` with every byte below 32, 127 and 128 to 159 written as \xNN: names and caller text
// can hold them, and in a log line or on a terminal they would end the line or act as controls.
std::string log_safe(std::string_view text);

// Where a line for the sysop goes: the system log always, standard error as the caller decides.
enum class LogLevel { failure, warning };
// Writes `line` (no line end) to the system log at the level's priority, and, when
// `to_standard_error`, to standard error as "twincatch: <line>" and LF.
void write_log_line(LogLevel level, std::string_view line, bool to_standard_error);

// A warning about the step going on and its file: "warning: <context>: <what>" (escaped) to
// the system log, and to standard error unless that is the console's own file, where a line of
// its own would change what the console shows.
void warn(std::string_view what);

// For twincatch-check's run of the door: lines for the system log and standard error are kept
// in memory instead, and taken from there.
void keep_log_lines_in_memory();
std::vector<std::string> take_log_lines();

}  // namespace textio
