// Which directory entry a DOS name component stands for, and the DOS device names.

#include "textio/dos_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace textio {
namespace {

PathComponent component(const char* raw) { return *shorten_component(raw); }

// The entry that `raw` names among `entries`, or "(none)".
std::string matched(const char* raw, const std::vector<std::string>& entries) {
  const std::optional<std::size_t> index = match_entry(component(raw), entries);
  return index ? entries[*index] : "(none)";
}

TEST(DosViewTest, EntriesMatchByTheirOwn83Form) {
  const struct {
    const char* raw;
    std::vector<std::string> entries;
    const char* entry;
  } cases[] = {
      {"numbers.dat", {"NUMBERS.DAT"}, "NUMBERS.DAT"},
      {"NUMBERS.DAT", {".", "..", "numbers.dat"}, "numbers.dat"},
      {"Numbers.Dat", {"nUMBERS.dAT"}, "nUMBERS.dAT"},
      {"caught.log", {"CAUGHT.LOG", "caught.log", "Caught.Log"}, "caught.log"},  // as written
      {"CAUGHT.LOG", {"caught.log", "Caught.Log"}, "Caught.Log"},  // first in byte order
      {"verylongname", {"VeryLongName"}, "VeryLongName"},          // both are VERYLONG.NAM
      {"VERYLONG.NAM", {"verylongnamefile"}, "verylongnamefile"},
      {"verylongnamx", {"verylongname", "verylongnamx"}, "verylongnamx"},  // as written wins
      {"notice.txt", {"notice.txt.bak", "notice.txtx"}, "notice.txtx"},    // a second dot: never
      {"numbers.dat", {"numbers", "numbers.da", "numbers_dat"}, "(none)"},
      {"numbers.dat", {"numbers.dat~"}, "numbers.dat~"},  // its extension is cut to DAT too
      {"door.cfg", {"door.cfg "}, "door.cfg "},
      {"x", {".x", "x."}, "x."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matched(c.raw, c.entries), c.entry) << c.raw;
  }
}

TEST(DosViewTest, DeviceNamesInAnyDirectoryWithAnyExtension) {
  const struct {
    const char* raw;
    DosDevice device;
  } cases[] = {
      {"nul", DosDevice::null_device},
      {"NUL.TXT", DosDevice::null_device},
      {"con", DosDevice::console},
      {"Con.log", DosDevice::console},
      {"aux", DosDevice::absent},
      {"prn", DosDevice::absent},
      {"COM1", DosDevice::absent},
      {"com4.x", DosDevice::absent},
      {"lpt1", DosDevice::absent},
      {"LPT3", DosDevice::absent},
      {"COM5", DosDevice::none},
      {"LPT4", DosDevice::none},
      {"nulls", DosDevice::none},
      {"console", DosDevice::none},
      {"nul .txt", DosDevice::null_device},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dos_device_named(component(c.raw)), c.device) << c.raw;
  }
}

}  // namespace
}  // namespace textio
