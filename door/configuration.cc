#include "door/configuration.h"

#include "door/channel_numbers.h"
#include "door/facts.h"
#include "textio/channels.h"
#include "textio/text_ops.h"

namespace door {

Configuration read_configuration(textio::Run& run, std::string_view path) {
  constexpr int channel = kConfigurationChannel;
  // Other nodes read the same file at the same time: the only shared open of the run.
  textio::open_channel(run, path, channel, textio::Mode::reading, kConfigurationRole,
                       /*shared=*/true);
  Configuration configuration;
  configuration.drop_file_path = textio::read_field(run, channel);
  configuration.notice_file_path = textio::read_field(run, channel);
  configuration.lockout_list_path = textio::read_field(run, channel);
  textio::read_field(run, channel);  // entry 4: read, not used
  configuration.lockout_flag = textio::read_field(run, channel);
  textio::read_field(run, channel);  // entry 6: read, not used
  textio::read_field(run, channel);  // entry 7: read, not used
  textio::close_channel(run, channel);
  return configuration;
}

bool lockout_mode_on(const Configuration& configuration) {
  return lockout_flag_on(configuration.lockout_flag);
}

}  // namespace door
