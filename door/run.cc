#include "door/run.h"

#include "textio/console.h"
#include "textio/failure.h"

namespace door {

namespace {
constexpr int kBannerColour = 12;   // light red
constexpr int kMessageColour = 14;  // yellow
constexpr const char* kBanner = "";
}  // namespace

void run() {
  textio::clear_screen();
  textio::set_colour(kBannerColour);
  textio::write_item_and_end_line(kBanner);
  textio::set_colour(kMessageColour);
  textio::end_run();
}

}  // namespace door
