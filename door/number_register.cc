#include "door/number_register.h"

#include <string>

#include "door/channel_numbers.h"
#include "door/facts.h"
#include "door/records.h"
#include "textio/channels.h"
#include "textio/console.h"
#include "textio/failure.h"
#include "textio/reader.h"
#include "textio/text_ops.h"

namespace door {

namespace {
constexpr std::string_view kNewUserMessage =
    " is a legitmate new user.  Adding to phone # to NUMBERS.DAT.";

// The longest line the register's scan reads back.
constexpr std::size_t kLongestRegisterLine = textio::kMaxCollected - 1;

RecordItems record_items(const Caller& caller, const Stamps& stamps) {
  return new_user_record_items(caller.home_phone, caller.user_name, caller.city, stamps.time,
                               stamps.date);
}

// A record longer than the scan reads would stop every later run on this register: it is
// refused before anything is written, naming the drop-file line that makes it so long.
void refuse_record_too_long(const Caller& caller, const Stamps& stamps) {
  const std::size_t length = record_length(record_items(caller, stamps));
  if (length <= kLongestRegisterLine) return;
  struct Value {
    int line;
    const char* what;
    std::size_t size;
  };
  Value longest = {kHomePhoneLine, "the home phone", caller.home_phone.size()};
  for (const Value value : {Value{kUserNameLine, "the user name", caller.user_name.size()},
                            Value{kCityLine, "the city", caller.city.size()}}) {
    if (value.size > longest.size) longest = value;
  }
  textio::FailureContext about = caller.drop_file;
  about.step = "taking the new-user record from the drop file";
  about.detail = "line " + std::to_string(longest.line) + " (" + longest.what + ") is " +
                 std::to_string(longest.size) + " characters long, and the record would be a " +
                 "line of " + std::to_string(length) + ", longer than the " +
                 std::to_string(kLongestRegisterLine) + " a scan of the register reads";
  textio::fail(textio::kIllegalFunctionCall, &about);
}

}  // namespace

RegisterMatch register_holds(textio::Run& run, std::string_view home_phone) {
  constexpr int channel = kRegisterReadChannel;
  // Held from here until the new-user record is added, so that no other node's scan passes
  // between this scan and that record: a second node with the same phone waits, then finds it.
  textio::open_channel_held(run, kRegisterName, channel, kRegisterRole);
  RegisterMatch match;
  // Lines that cannot begin with the phone are passed over where they lie, found by searching
  // for the phone; a line that may begin with it is read and compared. The end-of-file test
  // comes before every line read, as it would with each line read in turn.
  std::string scratch;
  std::uint64_t lines = 0;
  while (!match.found && !textio::at_end_of_data(run, channel)) {
    if (const std::size_t passed = textio::skip_lines_without(run, channel, home_phone)) {
      lines += passed;
      continue;
    }
    const std::string_view line = textio::read_line_view(run, channel, scratch);
    ++lines;
    match.found = textio::text_equal(textio::first_chars_view(line, kKeyLength), home_phone);
    if (match.found) {
      match.line_number = lines;
      match.record = line;
      match.host_path = textio::channel_context(run, channel).host_path;
    }
  }
  textio::close_channel(run, channel);
  // A caller found is caught, and no record follows: other nodes need not wait for the catch.
  if (match.found) textio::let_go_of_held_file(run);
  return match;
}

void record_new_user(textio::Run& run, const Caller& caller, const Stamps& stamps) {
  refuse_record_too_long(caller, stamps);
  textio::write_item(run, caller.user_name);
  textio::write_item_and_end_line(run, kNewUserMessage);

  constexpr int channel = kRegisterAppendChannel;
  // Takes over the scan's hold on the register, and lets it go at its close.
  textio::open_channel(run, kRegisterName, channel, textio::Mode::appending, kRegisterRole);
  write_new_user_record(run, channel, caller, stamps);
  textio::close_channel(run, channel);
}

void write_new_user_record(textio::Run& run, int channel, const Caller& caller,
                           const Stamps& stamps) {
  const RecordItems items = record_items(caller, stamps);
  for (std::size_t i = 0; i + 1 < items.size(); ++i) textio::write_text(run, channel, items[i]);
  textio::write_text_and_end_line(run, channel, items.back());
}

}  // namespace door
