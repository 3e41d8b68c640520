#include "door/drop_file.h"

#include "door/channel_numbers.h"
#include "door/facts.h"
#include "textio/channels.h"

namespace door {

Caller read_drop_file(textio::Run& run, std::string_view path) {
  constexpr int channel = kDropFileChannel;
  textio::open_channel(run, path, channel, textio::Mode::reading, kDropFileRole);
  Caller caller;
  // All 52 lines are read, with no early stop: a shorter file is an incomplete drop file.
  for (int number = 1; number <= kDropFileLines; ++number) {
    std::string line = textio::read_line(run, channel);
    if (number == kUserNameLine) caller.user_name = std::move(line);
    if (number == kCityLine) caller.city = std::move(line);
    if (number == kHomePhoneLine) caller.home_phone = std::move(line);
    if (number == kAliasLine) caller.alias = std::move(line);
  }
  caller.drop_file = textio::channel_context(run, channel);
  textio::close_channel(run, channel);
  return caller;
}

}  // namespace door
