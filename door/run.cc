#include "door/run.h"

#include "door/catch_handling.h"
#include "door/configuration.h"
#include "door/drop_file.h"
#include "door/number_register.h"
#include "door/stamps.h"
#include "textio/command_line.h"
#include "textio/console.h"

namespace door {

namespace {
constexpr int kBannerColour = 12;   // light red
constexpr int kMessageColour = 14;  // yellow, for everything after the banner
// Empty on purpose: the door has always shown its banner as a blank line in colour 12, so the
// outcome never lands on the cleared screen's top row, and redirected output (what hosts keep
// of it) starts with that line end.
constexpr const char* kBanner = "";
}  // namespace

void run() {
  textio::clear_screen();
  const Configuration configuration = read_configuration(textio::command_tail());
  const Caller caller = read_drop_file(configuration.drop_file_path);

  textio::set_colour(kBannerColour);
  textio::write_item_and_end_line(kBanner);
  textio::set_colour(kMessageColour);

  // Taken once, just before the register is opened: every record of the run carries them.
  const Stamps stamps = take_stamps();
  if (register_holds(caller.home_phone)) {
    handle_catch(configuration, caller, stamps);
  } else {
    record_new_user(caller, stamps);
  }
}

}  // namespace door
