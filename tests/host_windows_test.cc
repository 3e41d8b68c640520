// The Windows host's own rules, on real files under wine: DOS's sharing carried by share modes,
// the refusals DOS gave, the folder listing, and the door's bytes as Windows text.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/node.h"
#include "textio/host/host.h"
#include "textio/host/host_system.h"
#include "textio/host/host_windows_internal.h"

namespace textio::host {
namespace {

namespace fs = std::filesystem;
using twincatch_test::Node;

// Opens a file for as long as the object lives: the constructor keeps the result of open_file in
// error, and the destructor closes the handle only when that open succeeded. A test can therefore
// hold a refused open and check its error without closing a handle it never got.
struct Held {
  explicit Held(const std::string& path, FileAccess access, Sharing sharing) {
    error = open_file(path, access, sharing, &file);
  }
  ~Held() {
    if (error == kSuccess) close_file(file.handle);
  }
  // A copy would carry the same handle, and the two destructors would close it twice.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  Error error;
  OpenFile file;
};

TEST(HostWindows, ShareModesCarryDosSharing) {
  struct Case {
    const char* name;
    FileAccess first_access;
    Sharing first_sharing;
    FileAccess second_access;
    Sharing second_sharing;
    // What the second open must return while the first is still held; the first open has to
    // succeed in each row.
    Error second;
  };
  constexpr FileAccess r = FileAccess::read_only;
  constexpr FileAccess rw = FileAccess::read_write;
  constexpr FileAccess w = FileAccess::write_only;
  constexpr Sharing none = Sharing::deny_none;
  constexpr Sharing compat = Sharing::compatibility;
  // Each row is one order of two opens, since who came first matters: a deny_none reader is let in
  // after a compatibility reader but refused after a compatibility read_write open.
  const std::vector<Case> cases = {
      {"two readers", r, compat, r, compat, kSuccess},
      {"a writer while another reads", r, compat, rw, compat, kSharingViolation},
      {"a write-only append while another reads", r, compat, w, compat, kSharingViolation},
      {"a reader while another writes", rw, compat, r, compat, kSharingViolation},
      {"the shared configuration while another reads", r, compat, r, none, kSuccess},
      {"the shared configuration while another writes", rw, compat, r, none, kSharingViolation},
      {"a reader while the configuration is open shared", r, none, r, compat, kSuccess},
      // As under DOS's SHARE: a compatibility-mode writer is kept out by any other open.
      {"a writer while the configuration is open shared", r, none, rw, compat, kSharingViolation},
  };
  Node node;
  node.write_file("FILE.TXT", "text\r\n");
  const std::string path = node.path("FILE.TXT");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both opens end with the loop's turn, second before first, so the next row starts with the
    // file closed. This one has to stay a named object: a temporary would close before the second
    // open is tried.
    const Held first(path, c.first_access, c.first_sharing);
    ASSERT_EQ(first.error, kSuccess);
    const Held second(path, c.second_access, c.second_sharing);
    EXPECT_EQ(second.error, c.second);
  }
}

TEST(HostWindows, RefusalsReadAsDosGaveThem) {
  Node node;
  node.write_file("READONLY.TXT", "text\r\n");
  node.make_directory("FOLDER");
  const std::string read_only = node.path("READONLY.TXT");
  // Windows does not delete a file that has this attribute, so the test sets it back to normal as
  // its last step.
  ASSERT_TRUE(::SetFileAttributesW(fs::path(read_only).c_str(), FILE_ATTRIBUTE_READONLY));
  struct Case {
    std::string path;
    FileAccess access;
    Error error;
  };
  // A missing name in a folder that exists differs from a missing folder on the way to it:
  // MISSING.TXT gives kFileNotFound, NODIR\FILE.TXT gives kPathNotFound. A folder is refused even
  // for reading, while the read-only attribute refuses both kinds of writing and still lets a
  // reader in.
  const std::vector<Case> cases = {
      {node.path("MISSING.TXT"), FileAccess::read_only, kFileNotFound},
      {node.path("NODIR\\FILE.TXT"), FileAccess::read_only, kPathNotFound},
      {node.path("FOLDER"), FileAccess::read_only, kAccessDenied},
      {read_only, FileAccess::read_write, kAccessDenied},
      {read_only, FileAccess::write_only, kAccessDenied},
      {read_only, FileAccess::read_only, kSuccess},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Held opened(c.path, c.access, Sharing::compatibility);
    EXPECT_EQ(opened.error, c.error);
  }
  EXPECT_EQ(write_access(read_only), kAccessDenied);
  // This test never makes NEW.TXT, so a file that does not exist yet must count as writable.
  EXPECT_EQ(write_access(node.path("NEW.TXT")), kSuccess);
  ::SetFileAttributesW(fs::path(read_only).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(HostWindows, AnOpenFileTellsItsSizeAndTheNullDeviceIsADevice) {
  Node node;
  node.write_file("TEN.TXT", "0123456789");
  const Held file(node.path("TEN.TXT"), FileAccess::read_only, Sharing::compatibility);
  ASSERT_EQ(file.error, kSuccess);
  EXPECT_EQ(file.file.size, 10u);
  EXPECT_FALSE(file.file.character_device);
  // The null device goes through the same open_file as a disk file, using the path that
  // device_path gives for it.
  const Held null_device(device_path(Device::null_device), FileAccess::write_only,
                         Sharing::compatibility);
  ASSERT_EQ(null_device.error, kSuccess);
  EXPECT_TRUE(null_device.file.character_device);
  // The two flags are separate: a character device need not be a terminal.
  EXPECT_FALSE(null_device.file.terminal);
}

TEST(HostWindows, SameFileKnowsTwoOpensOfOneFile) {
  Node node;
  node.write_file("A.TXT", "a");
  node.write_file("B.TXT", "b");
  // All three opens are deny_none reads, so the second open of A.TXT is not refused while the
  // first is held.
  const Held a(node.path("A.TXT"), FileAccess::read_only, Sharing::deny_none);
  const Held a_again(node.path("A.TXT"), FileAccess::read_only, Sharing::deny_none);
  const Held b(node.path("B.TXT"), FileAccess::read_only, Sharing::deny_none);
  ASSERT_EQ(a.error, kSuccess);
  ASSERT_EQ(a_again.error, kSuccess);
  ASSERT_EQ(b.error, kSuccess);
  // The comparison gets handles, not paths, so two separate opens of A.TXT must be recognised as
  // one file.
  EXPECT_TRUE(same_file(a.file.handle, a_again.file.handle));
  EXPECT_FALSE(same_file(a.file.handle, b.file.handle));
}

TEST(HostWindows, TheFolderListingGivesTheLongNamesAsTheyAreSpelt) {
  Node node;
  node.write_file("LongFileName.text", "");
  // Named in UTF-16: a narrow name would be taken in the ANSI code page.
  std::ofstream(fs::path(node.root()) / fs::path(L"Z\u00FCrich.dat"));
  std::vector<std::string> names;
  ASSERT_EQ(list_folder(node.root(), &names), kSuccess);
  // Sorting makes the comparison independent of the order in which the file system lists names.
  // Byte order puts the dots first, then L, then Z.
  std::sort(names.begin(), names.end());
  const std::vector<std::string> expected = {".", "..", "LongFileName.text", "Zürich.dat"};
  EXPECT_EQ(names, expected);
  // A folder that is not there must give an error, not an empty listing; which error is left open.
  EXPECT_NE(list_folder(node.path("MISSING"), &names), kSuccess);
}

// Binary mode keeps each CR LF as two bytes, which the comparisons need. A file that cannot be
// opened reads as an empty string.
std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The notice's replacement: made beside it with its attributes, kept out of its place while
// another program has the notice open to show it, then put in its place in one rename.
TEST(HostWindows, AReplacementTakesTheFilesPlaceOnceNoOtherProgramHasItOpen) {
  Node node;
  node.write_file("NOTICE.TXT", "old\r\n");
  const std::string path = node.path("NOTICE.TXT");
  const std::wstring wide_path = windows::wide_from_bytes(path);
  // Set before the replacement is made, so that the check after the rename can tell whether the
  // attribute was carried over.
  ASSERT_TRUE(::SetFileAttributesW(wide_path.c_str(), FILE_ATTRIBUTE_HIDDEN));
  std::string replacement;
  OpenFile made;
  ASSERT_EQ(create_replacement(path, &replacement, &made), kSuccess);
  EXPECT_EQ(fs::path(replacement).parent_path(), fs::path(path).parent_path());
  // Only the start of the name is fixed; whatever follows the last hyphen is not checked.
  EXPECT_TRUE(fs::path(replacement).filename().string().starts_with(".NOTICE.TXT.twincatch-"))
      << replacement;
  std::size_t taken = 0;
  ASSERT_EQ(write_file(made.handle, "new\r\n", 5, &taken), kSuccess);
  ASSERT_EQ(close_file(made.handle), kSuccess);

  // Stands for the other program showing the notice. It shares reading and writing but not
  // deletion (no FILE_SHARE_DELETE), and that is what keeps a rename from taking the file's place.
  const HANDLE shown =
      ::CreateFileW(wide_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(shown, INVALID_HANDLE_VALUE);
  EXPECT_EQ(replace_file(replacement, path), kSharingViolation);
  ::CloseHandle(shown);
  // The refused attempt must leave the old notice whole and the replacement still there, because
  // the next call uses the same replacement again.
  EXPECT_EQ(bytes_of(path), "old\r\n");

  ASSERT_EQ(replace_file(replacement, path), kSuccess);
  EXPECT_EQ(bytes_of(path), "new\r\n");
  EXPECT_FALSE(fs::exists(replacement));
  EXPECT_NE(::GetFileAttributesW(wide_path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);

  // A notice with a second name is not replaced: the other name would keep the old one.
  ASSERT_TRUE(::CreateHardLinkW(windows::wide_from_bytes(node.path("SHOWN.TXT")).c_str(),
                                wide_path.c_str(), nullptr));
  // The hard link gives the file two names, so the refusal comes before there is anything to write
  // or close.
  EXPECT_EQ(create_replacement(path, &replacement, &made), kInvalidFunction);
  // Removing one name leaves the file under its other name, NOTICE.TXT.
  EXPECT_EQ(remove_file(node.path("SHOWN.TXT")), kSuccess);
  EXPECT_FALSE(fs::exists(node.path("SHOWN.TXT")));
}

TEST(HostWindows, TheDoorsBytesAreUtf8OrElseCodePage437) {
  using windows::bytes_from_wide;
  using windows::wide_from_bytes;
  // The bytes C3 BC are valid UTF-8 for U+00FC, so they become one character instead of two from
  // code page 437.
  EXPECT_EQ(wide_from_bytes("C:\\BBS\\Z\xC3\xBCRICH.DAT"), L"C:\\BBS\\Z\u00FCRICH.DAT");
  // 0x81 alone is no UTF-8: code page 437's u with diaeresis; 0xB0 its light shade.
  EXPECT_EQ(wide_from_bytes("Z\x81RICH\xB0"), L"Z\u00FCRICH\u2591");
  // The way back gives UTF-8, so a name that came in as the single byte 0x81 would go out as C3
  // BC.
  EXPECT_EQ(bytes_from_wide(L"Z\u00FCrich"), "Z\xC3\xBCrich");
  EXPECT_EQ(wide_from_bytes(""), L"");
}

}  // namespace
}  // namespace textio::host
