// How names given to an open become DOS paths, before the host is looked at.

#include "textio/name_resolution.h"

#include <gtest/gtest.h>

#include <string>

#include "textio/failure.h"

namespace textio {
namespace {

// Drive C:, its current folder given as a POSIX path.
DriveState in_directory(std::string_view working_directory) {
  DriveState drives;
  drives.current_folder.emplace();
  std::size_t start = 0;
  while (start < working_directory.size()) {
    std::size_t end = working_directory.find('/', start);
    if (end == std::string_view::npos) end = working_directory.size();
    if (end > start)
      drives.current_folder->emplace_back(working_directory.substr(start, end - start));
    start = end + 1;
  }
  return drives;
}

// The resolved DOS path, or "failure N".
std::string resolved(std::string_view name, const DriveState& drives) {
  try {
    return resolve_name(name, drives).dos_path;
  } catch (const Failure& failure) {
    return "failure " + std::to_string(failure.number);
  }
}

TEST(NameResolutionTest, PathSamples) {
  const DriveState drives = in_directory("/bbs/Door");
  const struct {
    std::string_view name;
    const char* path;
  } cases[] = {
      {"numbers.dat", "C:\\bbs\\Door\\NUMBERS.DAT"},
      {"caught.log", "C:\\bbs\\Door\\CAUGHT.LOG"},
      {"\\BBS\\door.sys", "C:\\BBS\\DOOR.SYS"},
      {"/bbs/node1/door.sys", "C:\\BBS\\NODE1\\DOOR.SYS"},
      {"C:\\bbs\\x", "C:\\BBS\\X"},
      {"c:numbers.dat", "C:\\bbs\\Door\\NUMBERS.DAT"},
      {"D:\\x", "D:\\X"},  // the drive's existence is the host's to decide
      {".\\a", "C:\\bbs\\Door\\A"},
      {"..\\a", "C:\\bbs\\A"},  // drops a component of the working directory
      {"\\a\\b\\..\\c", "C:\\A\\C"},
      {"\\a\\.\\b", "C:\\A\\B"},
      {"\\a\\\\b", "C:\\A\\B"},
      {"\\", "C:\\"},
      {"C:", "C:\\bbs\\Door"},
      {"ABCDEFGHIJK", "C:\\bbs\\Door\\ABCDEFGH.IJK"},  // the ninth character starts the extension
      {"abcdefghijklmnop", "C:\\bbs\\Door\\ABCDEFGH.IJK"},
      {"numbers.data", "C:\\bbs\\Door\\NUMBERS.DAT"},  // extension cut to three
      {"door.cfg ", "C:\\bbs\\Door\\DOOR.CFG"},        // a blank after the extension
      {"door .cfg", "C:\\bbs\\Door\\DOOR.CFG"},        // names are blank-padded on DOS
      {"my file.txt", "C:\\bbs\\Door\\MY FILE.TXT"},
      {"abc.", "C:\\bbs\\Door\\ABC"},
      {"\x81mlaut\xe9.txt", "C:\\bbs\\Door\\\x81MLAUT\xe9.TXT"},  // high bytes unchanged
      // Refusals.
      {"", "failure 52"},
      {"LPT1:", "failure 68"},
      {"com2:x", "failure 68"},
      {"Kybd:", "failure 68"},
      {"pipe:name", "failure 68"},
      {"COM3:", "failure 64"},          // not a built-in device: a colon in a name
      {"D:numbers.dat", "failure 68"},  // no current directory on a drive that is not there
      {"a*.dat", "failure 64"},
      {"a?.dat", "failure 64"},
      {"a\"b", "failure 64"},
      {"a+b", "failure 64"},
      {"a,b", "failure 64"},
      {"a;b", "failure 64"},
      {"a<b", "failure 64"},
      {"a=b", "failure 64"},
      {"a>b", "failure 64"},
      {"a[b", "failure 64"},
      {"a]b", "failure 64"},
      {"a|b", "failure 64"},
      {"ab:c", "failure 64"},
      {"a:b", "failure 68"},  // drive A:
      {"a\tb", "failure 64"},
      {"a.b.c", "failure 64"},          // a second dot
      {"ABCDEFGHI.TXT", "failure 64"},  // nine letters, then a second dot
      {"\\..", "failure 64"},           // two dots at the root
      {"...", "failure 64"},
      {".profile", "failure 64"},
      {"..x", "failure 64"},
      {"\\ \\x", "failure 64"},  // a component of blanks names nothing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolved(c.name, drives), c.path) << "name: " << c.name;
  }
}

TEST(NameResolutionTest, TheWorkingDirectoryIsTakenAsItIs) {
  const ResolvedName name = resolve_name("x.txt", in_directory("/srv/Bbs+Door/n1"));
  ASSERT_EQ(name.components.size(), 4u);
  EXPECT_EQ(name.components[1].raw, "Bbs+Door");
  EXPECT_TRUE(name.components[1].from_current_directory);
  EXPECT_EQ(name.components[3], (PathComponent{"X.TXT", "x.txt", "x.txt", false}));
  EXPECT_EQ(resolved("x", in_directory("/")), "C:\\X");
  // Another drive with a current folder of its own, as a host with drive letters has.
  DriveState on_d = in_directory("/Games");
  on_d.folder_drive = 'D';
  EXPECT_EQ(resolved("d:x", on_d), "D:\\Games\\X");
  EXPECT_EQ(resolved("x", on_d), "failure 68");  // the current drive's folder is not known here
  DriveState lost;                               // the current folder cannot be had
  EXPECT_EQ(resolved("x", lost), "failure 68");
  EXPECT_EQ(resolved("\\x", lost), "C:\\X");
}

TEST(NameResolutionTest, CreatedNamesKeepTheCaseAsWrittenShortened) {
  const DriveState drives = in_directory("/");
  EXPECT_EQ(resolve_name("\\bbs\\Lockout.Lst", drives).components.back().written, "Lockout.Lst");
  EXPECT_EQ(resolve_name("VeryLongName", drives).components.back().written, "VeryLong.Nam");
  EXPECT_EQ(resolve_name("Notice.Text", drives).components.back().written, "Notice.Tex");
}

TEST(NameResolutionTest, PathsOver129CharactersAreRefused) {
  const DriveState drives = in_directory("/");
  std::string name;
  for (int i = 0; i < 13; ++i) name += "\\ABCDEFGH";  // "C:" and 13 times 9: 119 characters
  EXPECT_EQ(resolved(name + "\\ABCDEFG.I", drives).size(), 129u);
  EXPECT_EQ(resolved(name + "\\ABCDEFGH.I", drives), "failure 64");
  // Only what is resolved counts: dropped components and cut extensions do not.
  EXPECT_EQ(resolved(name + "\\ABCDE.IJKLMNOP", drives).size(), 129u);
  EXPECT_EQ(resolved(name + "\\ABCDEFGHIJKLMNOPQRSTUVWXYZ\\..\\ABCDEFG.I", drives).size(), 129u);
}

}  // namespace
}  // namespace textio
