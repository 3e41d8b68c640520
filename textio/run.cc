/*
 * A null pointer marks what is not yet made; later calls return the same object.
 */
#include "textio/run.h"

namespace textio {

ChannelTable& Run::channels() {
  if (!channels_) channels_.reset(make_channel_table());
  return *channels_;
}

ConsoleState& Run::console() {
  if (!console_) console_.reset(make_console_state());
  return *console_;
}

}  // namespace textio
