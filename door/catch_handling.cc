#include "door/catch_handling.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "door/channel_numbers.h"
#include "door/facts.h"
#include "door/name_patterns.h"
#include "door/records.h"
#include "textio/channels.h"
#include "textio/console.h"
#include "textio/failure_context.h"
#include "textio/text_ops.h"

namespace door {

namespace {

constexpr std::string_view kCaughtMessage =
    " already has an account!!!!!  Adding record to CAUGHT.LOG.";

constexpr int kLockoutColour = 27;  // blinking light cyan
constexpr int kBellCode = 7;
constexpr long kBellCount = 5;
constexpr int kCursorUpCode = 30;  // on the screen it cancels the line end that follows it
constexpr std::string_view kLockoutMessage = "Lockout mode selected.  Adding ";

// The notice's other texts (door/facts.h has those that twincatch-notice needs too).
constexpr std::string_view kToLine = "@X0ETO:      @USER@";
constexpr std::string_view kFromLine = "FROM:    DUZA WARDEN";
constexpr std::string_view kSecondAccountText = " trying to create a second account";
constexpr std::string_view kColourMacro = "@X0B";
constexpr char kMacroMark = '@';
constexpr char kMacroMarkInstead = '?';

// The host runs every @-code of the notice, and some hosts let callers put '@' in their names:
// a name such as "@CLS@" would drive the host's display. Only the notice is changed.
std::string without_macro_marks(std::string_view name) {
  std::string text(name);
  std::replace(text.begin(), text.end(), kMacroMark, kMacroMarkInstead);
  return text;
}

// A line of the notice with nothing on it (not the console's textio::end_line, which ends the
// line on the screen).
void write_empty_line(textio::Run& run, int channel) {
  textio::write_text_and_end_line(run, channel, "");
}

// Caller text in a log line: escaped, and no longer than a log line can carry well.
constexpr std::size_t kLoggedTextLength = 80;
std::string logged(std::string_view text) {
  std::string shown = textio::log_safe(text.substr(0, kLoggedTextLength));
  if (text.size() > kLoggedTextLength) shown += "...";
  return shown;
}

// The sysop hears of the catch in the system log, with where the phone is on file, before the
// files are written: a catch whose files then fail is still heard of.
void log_catch(textio::Run& run, const Caller& caller, const RegisterMatch& match,
               std::string_view phone_as_written) {
  std::string line = "caught: \"" + logged(caller.user_name) + "\" a.k.a. \"" +
                     logged(caller.alias) + "\" with home phone \"" + logged(phone_as_written) +
                     "\"";
  if (phone_as_written != caller.home_phone) line += " (as " + logged(caller.home_phone) + ")";
  line += " on file at " + textio::log_safe(match.host_path) + ":" +
          std::to_string(match.line_number) + " \"" + logged(match.record) + "\"";
  textio::tell_sysop(run, line);
}

// Catch record: "<name> a.k.a., <alias> using <phone> got caught on mm-dd at hh:mm".
void append_catch_record(textio::Run& run, const Caller& caller, const Stamps& stamps) {
  constexpr int channel = kCaughtLogChannel;
  textio::open_channel(run, kCaughtLogName, channel, textio::Mode::appending, kCatchLogRole);
  const RecordItems items = catch_record_items(caller.user_name, caller.alias, caller.home_phone,
                                               stamps.date, stamps.time);
  for (std::size_t i = 0; i + 1 < items.size(); ++i) textio::write_text(run, channel, items[i]);
  textio::write_text_and_end_line(run, channel, items.back());
  textio::close_channel(run, channel);
}

// The 16 lines of the notice, replacing whatever the file held.
void write_notice(textio::Run& run, std::string_view path, const Caller& caller,
                  const Stamps& stamps) {
  constexpr int channel = kNoticeFileChannel;
  textio::open_channel(run, path, channel, textio::Mode::writing, kNoticeRole);
  textio::write_text_and_end_line(run, channel, kNoticeClearScreenMacro);  // 1
  write_empty_line(run, channel);                                          // 2
  write_empty_line(run, channel);                                          // 3
  write_empty_line(run, channel);                                          // 4
  textio::write_text_and_end_line(run, channel, kToLine);                  // 5
  textio::write_text_and_end_line(run, channel, kFromLine);                // 6
  write_empty_line(run, channel);                                          // 7
  write_empty_line(run, channel);                                          // 8
  textio::pad_to_column(run, channel, kNoticeIndentColumn);                // 9
  textio::write_text(run, channel, kNoticeCaughtText);
  textio::write_text(run, channel, without_macro_marks(caller.user_name));
  textio::write_text_and_end_line(run, channel, kSecondAccountText);
  textio::pad_to_column(run, channel, kNoticeIndentColumn);  // 10
  textio::write_text(run, channel, kNoticeUsingText);
  textio::write_text(run, channel, caller.home_phone);
  textio::write_text(run, channel, " at ");
  textio::write_text(run, channel, stamps.time);
  textio::write_text(run, channel, " on ");
  textio::write_text(run, channel, stamps.date);
  textio::write_text_and_end_line(run, channel, ".");
  write_empty_line(run, channel);                                    // 11
  write_empty_line(run, channel);                                    // 12
  write_empty_line(run, channel);                                    // 13
  write_empty_line(run, channel);                                    // 14
  textio::write_text_and_end_line(run, channel, kColourMacro);       // 15
  textio::write_text_and_end_line(run, channel, kNoticePauseMacro);  // 16
  textio::close_channel(run, channel);
}

// Five beeps and a blank row, then the message, all blinking.
void show_lockout(textio::Run& run, const Configuration& configuration, const Caller& caller) {
  textio::set_colour(run, kLockoutColour);
  textio::write_item_and_end_line(
      run, textio::repeated_char(kBellCount, textio::char_of_code(kBellCode)));
  textio::write_item_and_end_line(run, textio::char_of_code(kCursorUpCode));
  textio::write_item(run, kLockoutMessage);
  textio::write_item(run, caller.user_name);
  textio::write_item(run, " to ");
  textio::write_item(run, configuration.lockout_list_path);
  textio::write_item_and_end_line(run, ".");
}

void warn_of_patterns(textio::Run& run, const textio::FailureContext& list, std::string_view which,
                      std::string_view entry) {
  const NamePatterns patterns = name_patterns(entry);
  if (!patterns.any()) return;
  std::string what = "the ";
  what += which;
  what += " \"";
  what += entry;
  what += "\" ";
  what += describe(patterns);
  what +=
      ", and host name filters read such characters as patterns: review the entry before "
      "the host acts on the list";
  textio::warn(run, list, what);
}

void append_to_lockout_list(textio::Run& run, std::string_view path, const Caller& caller) {
  constexpr int channel = kLockoutListChannel;
  textio::open_channel(run, path, channel, textio::Mode::appending, kLockoutListRole);
  textio::write_text_and_end_line(run, channel, caller.user_name);
  textio::write_text_and_end_line(run, channel, caller.alias);
  const textio::FailureContext list = textio::channel_context(run, channel);
  textio::close_channel(run, channel);
  textio::tell_sysop(run, "locked out: \"" + logged(caller.user_name) + "\" and alias \"" +
                              logged(caller.alias) + "\" added to the lockout list \"" +
                              textio::log_safe(list.name) + "\" (" +
                              textio::log_safe(list.host_path) + ")");
  // The entries stay as they are, since other programs read the list; the sysop is told which
  // of them a host's name filter would take as a pattern.
  warn_of_patterns(run, list, "user name", caller.user_name);
  warn_of_patterns(run, list, "alias", caller.alias);
}

}  // namespace

void handle_catch(textio::Run& run, const Configuration& configuration, const Caller& caller,
                  const Stamps& stamps, const RegisterMatch& match,
                  std::string_view phone_as_written) {
  textio::write_item(run, caller.user_name);
  textio::write_item_and_end_line(run, kCaughtMessage);
  log_catch(run, caller, match, phone_as_written);
  append_catch_record(run, caller, stamps);
  write_notice(run, configuration.notice_file_path, caller, stamps);
  if (lockout_mode_on(configuration)) {
    show_lockout(run, configuration, caller);
    append_to_lockout_list(run, configuration.lockout_list_path, caller);
  }
}

}  // namespace door
