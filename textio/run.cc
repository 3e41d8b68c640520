#include "textio/run.h"

namespace textio {
namespace {

Run* g_current = nullptr;

}  // namespace

ChannelTable& Run::channels() {
  if (!channels_) channels_.reset(make_channel_table());
  return *channels_;
}

ConsoleState& Run::console() {
  if (!console_) console_.reset(make_console_state());
  return *console_;
}

Run& current_run() {
  if (g_current != nullptr) return *g_current;
  static Run on_the_system(host::system_host());
  return on_the_system;
}

RunScope::RunScope(Run& run) : previous_(g_current) { g_current = &run; }

RunScope::~RunScope() { g_current = previous_; }

}  // namespace textio
