/*
 * Gathers what a failure or warning is about and writes it as one line for the logs.
 * opening_context records the name and the current folder before the lookup, and note_location
 * then replaces the folder with what the lookup found. context_text words the result, passing its
 * parts through log_safe so that control bytes cannot break the line. write_log_line sends a line
 * to the system log and, if asked, to standard error.
 */
#include "textio/failure_context.h"

#include <cstdio>
#include <utility>

#include "textio/host/host.h"

namespace textio {
namespace {

// Where hosts and service managers log a door's standard error.
constexpr std::string_view kStandardErrorPrefix = "twincatch: ";

// A name that starts at the root (after its drive, if any) is not taken from any folder.
bool names_from_root(std::string_view name) {
  // C:\DOORS loses its drive and starts with a backslash, so it is rooted. C:DOORS leaves DOORS,
  // which depends on a current folder.
  if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  return !name.empty() && (name[0] == '\\' || name[0] == '/');
}

bool acts_in_a_log(unsigned char byte) {
  return byte < 32 || byte == 127 || (byte >= 0x80 && byte <= 0x9F);
}

}  // namespace

std::string step_text(FileUse use, std::string_view role) {
  // Without a role there is no file to speak of, so a bare "opening " is never produced.
  if (role.empty()) return {};
  std::string step;
  switch (use) {
    case FileUse::opening:
      step = "opening ";
      break;
    case FileUse::reading:
      step = "reading ";
      break;
    case FileUse::writing:
      step = "writing ";
      break;
    case FileUse::appending:
      step = "appending to ";
      break;
  }
  step += role;
  return step;
}

FailureContext opening_context(host::Host& host, std::string step, std::string_view name,
                               char drive,
                               const std::optional<std::vector<std::string>>& current_folder) {
  FailureContext context;
  context.step = std::move(step);
  context.has_file = true;
  context.name.assign(name);
  if (current_folder && host.drive_root(drive, &context.folder) == host::kSuccess) {
    for (const std::string& component : *current_folder) {
      context.folder = host.path_in(context.folder, component);
    }
  } else {
    // Also undoes whatever a refused drive_root may have left in the folder, since context_text
    // takes an empty folder to mean there is none to name.
    context.folder.clear();
  }
  return context;
}

void note_location(FailureContext& context, const HostLocation& where) {
  context.host_path.assign(where.host_path);
  // Overwrites the current folder from opening_context. It is empty when the lookup stopped
  // nowhere, and the host path then says where the file is.
  context.folder.assign(where.folder);
  context.looked_up = true;
  context.short_name.assign(where.short_name);
  context.colliding = where.colliding;
}

std::string context_text(const FailureContext& context) {
  std::string text = log_safe(context.step);
  // With no file the text is "step: detail", or whichever of the two is present, without quotes or
  // a folder.
  if (!context.has_file) {
    if (!context.detail.empty()) text += (text.empty() ? "" : ": ") + log_safe(context.detail);
    return text;
  }
  if (!text.empty()) text += ' ';
  text += '"';
  text += log_safe(context.name);
  text += '"';
  // The most exact place known wins: the host path, then the folder where the lookup stopped, then
  // the current folder. A name not yet looked up may read: opening the list "A.DAT" (relative to
  // /door).
  if (!context.host_path.empty()) {
    text += " (" + log_safe(context.host_path) + ")";
  } else if (context.folder.empty()) {
    // No folder to name: another drive, or no working directory.
  } else if (context.looked_up) {
    text += " (looked up in " + log_safe(context.folder);
    if (!context.colliding.empty()) {
      text += ": " + log_safe(context.short_name) + " could be ";
      for (std::size_t i = 0; i < context.colliding.size(); ++i) {
        // Three entries read "A", "B" or "C", and two read "A" or "B".
        if (i > 0) text += i + 1 == context.colliding.size() ? " or " : ", ";
        text += '"' + log_safe(context.colliding[i]) + '"';
      }
    }
    text += ")";
  } else if (!names_from_root(context.name)) {
    text += " (relative to " + log_safe(context.folder) + ")";
  }
  if (!context.detail.empty()) text += ": " + log_safe(context.detail);
  return text;
}

std::string log_safe(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  for (const char byte : text) {
    const auto code = static_cast<unsigned char>(byte);
    if (!acts_in_a_log(code)) {
      safe += byte;
      continue;
    }
    // Room for a backslash, x, two hex digits and the closing NUL: byte 27 becomes \x1B.
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
    safe += escaped;
  }
  return safe;
}

void write_log_line(Run& run, LogLevel level, std::string_view line, bool to_standard_error) {
  // The starting value serves LogLevel::notice; the two tests below raise it for the other levels.
  host::SystemLogPriority priority = host::SystemLogPriority::notice;
  if (level == LogLevel::failure) priority = host::SystemLogPriority::error;
  if (level == LogLevel::warning) priority = host::SystemLogPriority::warning;
  run.host().write_system_log(priority, line);
  if (to_standard_error) {
    std::string copy(kStandardErrorPrefix);
    copy += line;
    copy += host::message_line_end();
    run.host().write_bytes(run.host().standard_error(), copy);
  }
}

void warn(Run& run, const FailureContext& about, std::string_view what) {
  std::string line = "warning: ";
  line += context_text(about);
  line += ": ";
  line += log_safe(what);
  // When both streams lead to the same file, the copy is left out so that the warning does not
  // land among the run's own output. The system log still gets it.
  write_log_line(run, LogLevel::warning, line,
                 !run.host().same_file(run.host().standard_output(), run.host().standard_error()));
}

void tell_sysop(Run& run, std::string_view line) {
  write_log_line(run, LogLevel::notice, line,
                 !run.host().same_file(run.host().standard_output(), run.host().standard_error()));
}

// Unlike tell_sysop, this writes to standard error even if that is the same file as standard
// output, and it puts the given program's name in front in both places.
void report_program_problem(Run& run, std::string_view program, std::string_view line) {
  std::string text(program);
  text += ": ";
  text += line;
  run.host().write_system_log(host::SystemLogPriority::error, text);
  text += host::message_line_end();
  run.host().write_bytes(run.host().standard_error(), text);
}

}  // namespace textio
