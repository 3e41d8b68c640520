// Windows' drive letters as the door sees them: each drive with the current folder Windows
// keeps for it, a drive that is not there refused the DOS way.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/door_case.h"
#include "tests/support/door_texts.h"
#include "tests/support/node.h"

namespace twincatch_test {
namespace {

namespace fs = std::filesystem;

// A folder on drive Z: (the host's root under wine), away from the node on drive C:.
class OtherDriveFolder {
 public:
  OtherDriveFolder() {
    std::random_device seed;
    path_ = "Z:\\tmp\\twincatch-drive-" + std::to_string(seed());
    fs::create_directories(path_);
  }
  ~OtherDriveFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(Drives, ARelativeNameOnAnotherDriveLiesInThatDrivesCurrentFolder) {
  Node node;
  const OtherDriveFolder other;
  ASSERT_EQ(node.root().substr(0, 2), "C:") << "the node must lie on another drive than Z:";
  std::ofstream(fs::path(other.path()) / "DOOR.SYS", std::ios::binary) << drop_file();
  node.write_file("door.cfg", configuration("Z:DOOR.SYS", "NOTICE.TXT", "LOCKOUT.TXT", "N"));
  node.write_file("numbers.dat", "");

  RunOptions options;
  options.environment = {"=Z:=" + other.path()};  // where Windows keeps Z:'s current folder
  const RunResult kept = node.run({"door.cfg"}, options);
  EXPECT_EQ(kept.standard_output, kBannerOutput + new_user_output("JANE ROE"));
  EXPECT_EQ(node.read_file("numbers.dat").substr(0, 30), "214-555-0134 JANE ROE of DALLA");

  // Without one, Z:'s current folder is its root, where there is no DOOR.SYS.
  const RunResult root = node.run({"door.cfg"});
  EXPECT_EQ(with_location_masked(root.standard_output), report_output("File not found"));
  EXPECT_NE(root.standard_error.find("(Z:\\DOOR.SYS)"), std::string::npos) << root.standard_error;
}

TEST(Drives, ADriveThatIsNotThereIsRefusedAsDosRefusedIt) {
  struct Case {
    std::string drop_file;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"Q:\\BBS\\DOOR.SYS", "Path not found"},  // absolute: no such path
      {"Q:DOOR.SYS", "Device unavailable"},     // relative: no current folder to be had
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drop_file);
    Node node;
    node.write_file("door.cfg", configuration(c.drop_file, "NOTICE.TXT", "LOCKOUT.TXT", "N"));
    node.write_file("numbers.dat", "");
    const RunResult result = node.run({"door.cfg"});
    EXPECT_EQ(with_location_masked(result.standard_output), report_output(c.message));
    EXPECT_EQ(node.read_file("numbers.dat"), "");
  }
}

// Not a drive but the same start of a name: the command line as Windows splits it, so that a
// host that quotes the configuration's path hands the door that path.
TEST(Drives, AQuotedPathOnTheCommandLineIsOnePath) {
  Node node;
  node.write_file("MY DOOR.CFG", configuration("DOOR.SYS", "NOTICE.TXT", "LOCKOUT.TXT", "N"));
  node.write_file("DOOR.SYS", drop_file());
  node.write_file("numbers.dat", "");
  const RunResult result = node.run({"my door.cfg"});  // quoted by the run, as a host would
  EXPECT_EQ(result.standard_output, kBannerOutput + new_user_output("JANE ROE"));
}

}  // namespace
}  // namespace twincatch_test
