#pragma once
// One run of textio's operations: what it runs on (its host) and what its operations keep
// between calls (the channel table and the held file, the console, the command tail, the
// display's terminal). The entry point makes the run on the host it chooses and hands it to
// every operation that keeps state or reaches the host: open_channel(run, name, channel, mode),
// write_item(run, item). Two runs never share anything but the host they are given.

#include <memory>
#include <string>

#include "textio/host/host.h"

namespace textio {

struct ChannelTable;  // textio/channels.cc
struct ConsoleState;  // textio/console.cc
ChannelTable* make_channel_table();
void drop_channel_table(ChannelTable* table);
ConsoleState* make_console_state();
void drop_console_state(ConsoleState* state);

class Run {
 public:
  explicit Run(host::Host& host) : host_(host) {}
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  host::Host& host() const { return host_; }

  // Each made when first asked for. A run that ends leaves its files to whoever closed them:
  // the closing path (finish_run, close_all_channels) does, before the run goes.
  ChannelTable& channels();
  ConsoleState& console();
  // The command tail as the host gave it (keep_command_line).
  std::string& raw_command_tail() { return raw_command_tail_; }
  const std::string& raw_command_tail() const { return raw_command_tail_; }
  // Whether display_start readied a terminal on standard output (textio/display.h).
  bool& display_terminal() { return display_terminal_; }

 private:
  host::Host& host_;
  std::unique_ptr<ChannelTable, void (*)(ChannelTable*)> channels_{nullptr, drop_channel_table};
  std::unique_ptr<ConsoleState, void (*)(ConsoleState*)> console_{nullptr, drop_console_state};
  std::string raw_command_tail_;
  bool display_terminal_ = false;
};

}  // namespace textio
