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

// A full name first, case aside; the 8.3 form only where one entry alone has it. Several that
// share it and none by its full name: no entry, and the ones that collide, in byte order.
TEST(DosViewTest, AFullNameBeforeAnyShortFormAndNoPickAmongShortForms) {
  const std::vector<std::string> twins = {"twincatch-node2", "twincatch-node1"};
  const struct {
    const char* raw;
    std::vector<std::string> entries;
    const char* entry;
    std::vector<std::string> colliding;
  } cases[] = {
      {"TWINCATCH-NODE2", twins, "twincatch-node2", {}},
      {"twincatch-node1", twins, "twincatch-node1", {}},
      {"TWINCATCH-NODEX", twins, "(none)", {"twincatch-node1", "twincatch-node2"}},
      {"TWINCATC.H-N", twins, "(none)", {"twincatch-node1", "twincatch-node2"}},
      {"twincatch-node1", {"TWINCATC.H-N", "twincatch-node1"}, "twincatch-node1", {}},
      // The shortened name as an entry's full name: what DOS itself would open.
      {"TWINCATCH-NODEX", {"twincatch-node1", "twincatc.h-n"}, "twincatc.h-n", {}},
      {"verylongname", {"verylongnamx", "VERYLONGNAME"}, "VERYLONGNAME", {}},
      {"NOTICEFILENODE",
       {"noticefilenode1", "noticefilenode2", "noticefilenode3"},
       "(none)",
       {"noticefilenode1", "noticefilenode2", "noticefilenode3"}},
      {"numbers.dat", {"numbers.dat~", "numbers.dat "}, "(none)", {"numbers.dat ", "numbers.dat~"}},
  };
  for (const auto& c : cases) {
    std::vector<std::size_t> colliding;
    const std::optional<std::size_t> index = match_entry(component(c.raw), c.entries, &colliding);
    EXPECT_EQ(index ? c.entries[*index] : "(none)", c.entry) << c.raw;
    std::vector<std::string> names;
    for (const std::size_t i : colliding) names.push_back(c.entries[i]);
    EXPECT_EQ(names, c.colliding) << c.raw;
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
