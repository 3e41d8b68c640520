#pragma once
// One run of textio's operations: what it runs on (its host) and what its operations keep
// between calls (the channel table and the held file, the console, the command tail). The entry
// point makes the run and makes it current for its extent (RunScope); every operation acts in
// the current run. Without a run made current, the operations act in one on the system's own
// host, which lasts as long as the process.
//
// The operations keep their plain signatures (open_channel(name, channel, mode), write_item)
// and find the run through this one pointer instead of a parameter: the door's steps read as
// the run they perform, and a run that is not current is never touched.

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

 private:
  host::Host& host_;
  std::unique_ptr<ChannelTable, void (*)(ChannelTable*)> channels_{nullptr, drop_channel_table};
  std::unique_ptr<ConsoleState, void (*)(ConsoleState*)> console_{nullptr, drop_console_state};
  std::string raw_command_tail_;
};

// The run the operations act in.
Run& current_run();
inline host::Host& run_host() { return current_run().host(); }

// Makes `run` the current run until the scope ends, then the one before it.
class RunScope {
 public:
  explicit RunScope(Run& run);
  ~RunScope();
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

 private:
  Run* previous_;
};

}  // namespace textio
