// twincatch-notice [--utf8] NOTICE [DROPFILE]
//
// Shows the notice the door wrote to a caught caller, for hosts that cannot show its @-codes:
// writes NOTICE to standard output as the caller's terminal is to show it (ANSI colours and
// clears, the caller's name from line 10 of DROPFILE for @USER@, a wait for a key at @PAUSE@
// when standard input is a terminal). NOTICE and DROPFILE are named as in the door's
// configuration (entries 2 and 1) and found the way the door finds them.
//
// Exit status: 0 when the notice was written whole; 1 when a file could not be read (without
// NOTICE nothing is written; without DROPFILE the name is left out) or standard output refused
// the bytes; 2 on wrong arguments. Each problem is one line on standard error and in the system
// log.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/drop_file.h"
#include "door/facts.h"
#include "notice/notice_render.h"
#include "textio/channels.h"
#include "textio/display.h"
#include "textio/failure.h"
#include "textio/failure_context.h"
#include "textio/program.h"
#include "textio/run.h"

namespace {

constexpr std::string_view kProgram = "twincatch-notice";
constexpr std::string_view kUsage =
    "usage: twincatch-notice [--utf8] NOTICE [DROPFILE]  (NOTICE: the door's notice file; "
    "DROPFILE: the caller's DOOR.SYS, for @USER@)";
constexpr int kShown = 0;
constexpr int kProblem = 1;
constexpr int kWrongArguments = 2;

constexpr int kNoticeChannel = 1;
constexpr std::string_view kKeyPrompt = "Hit any key to continue";
constexpr std::string_view kPromptErased = "\r\x1b[K";

struct Arguments {
  bool utf8 = false;
  std::string notice;
  std::optional<std::string> drop_file;
};

std::optional<Arguments> parse(const std::vector<std::string_view>& given) {
  Arguments arguments;
  std::vector<std::string_view> names;
  for (const std::string_view argument : given) {
    if (argument == "--utf8") {
      arguments.utf8 = true;
    } else if (argument.starts_with("-")) {
      return std::nullopt;
    } else {
      names.push_back(argument);
    }
  }
  if (names.empty() || names.size() > 2) return std::nullopt;
  arguments.notice = names[0];
  if (names.size() == 2) arguments.drop_file = std::string(names[1]);
  return arguments;
}

// The notice's lines as the door's reader gives them: up to the end of its data.
std::vector<std::string> read_notice(textio::Run& run, std::string_view name) {
  textio::open_channel(run, name, kNoticeChannel, textio::Mode::reading, door::kNoticeRole);
  std::vector<std::string> lines;
  while (!textio::at_end_of_data(run, kNoticeChannel))
    lines.push_back(textio::read_line(run, kNoticeChannel));
  textio::close_channel(run, kNoticeChannel);
  return lines;
}

void report(textio::Run& run, const textio::Failure& failure) {
  textio::close_all_channels(run);
  std::string line(textio::failure_message(failure.number));
  const std::string context = textio::context_text(failure.context);
  if (!context.empty()) line += "; " + context;
  textio::report_program_problem(run, kProgram, line);
}

int show(textio::Run& run, const Arguments& arguments) {
  std::vector<std::string> lines;
  try {
    lines = read_notice(run, arguments.notice);
  } catch (const textio::Failure& failure) {
    report(run, failure);
    return kProblem;
  }
  int status = kShown;
  std::string user_name;
  if (arguments.drop_file) {
    try {
      user_name = door::read_drop_file(run, *arguments.drop_file).user_name;
    } catch (const textio::Failure& failure) {
      report(run, failure);
      status = kProblem;
    }
  }
  const std::vector<std::string> parts = notice::render_notice(lines, user_name, arguments.utf8);
  const bool can_wait = textio::display_can_wait_for_key(run);
  bool written = true;
  for (std::size_t i = 0; i < parts.size() && written; ++i) {
    written = textio::display_write(run, parts[i]);
    if (i + 1 == parts.size() || !can_wait || !written) continue;
    written = textio::display_write(run, kKeyPrompt);
    textio::display_wait_for_key(run);
    written = written && textio::display_write(run, kPromptErased);
  }
  if (!written) {
    textio::report_program_problem(run, kProgram, "standard output refused the notice");
    status = kProblem;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return textio::run_program(kProgram, kProblem, [&] {
    textio::Run run(textio::host::system_host());
    textio::display_start(run);
    const std::optional<Arguments> arguments =
        parse(std::vector<std::string_view>(argv + 1, argv + argc));
    int status = kWrongArguments;
    if (!arguments) {
      textio::report_program_problem(run, kProgram, kUsage);
    } else {
      status = show(run, *arguments);
    }
    textio::display_end(run);
    return status;
  });
}
