// Folders and files that share one 8.3 name, as long names often do (twincatch-node1 and
// twincatch-node2 are both TWINCATC.H-N): a name reaches the entry whose full name it is, and a
// name that only the 8.3 form would match reaches no entry when several have that form. Each
// board runs on the real system and in this process over the in-memory host.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/door_case.h"
#include "tests/support/door_texts.h"
#include "tests/support/memory_run.h"
#include "tests/support/node.h"
#include "tests/support/rows.h"

namespace twincatch_test {
namespace {

const Caller kFirst;  // JANE ROE
const Caller kSecond{"JOHN DOE", "AUSTIN, TX", "512-555-0199", "JD"};

// Two nodes of one board, each in its own folder with its own configuration and caller; the
// register and the log are the board's, in the current folder.
Files twin_board(const std::string& second_drop_file = "twincatch-node2\\DOOR.SYS",
                 const std::string& second_notice = "twincatch-node2\\NOTICE.TXT") {
  return {{"twincatch-node1/door.cfg",
           configuration("twincatch-node1\\DOOR.SYS", "twincatch-node1\\NOTICE.TXT", "LOCKOUT.TXT",
                         "N")},
          {"twincatch-node1/DOOR.SYS", drop_file(kFirst)},
          {"twincatch-node2/door.cfg",
           configuration(second_drop_file, second_notice, "LOCKOUT.TXT", "N")},
          {"twincatch-node2/DOOR.SYS", drop_file(kSecond)},
          {"numbers.dat", ""}};
}

std::string new_user(const Caller& caller) { return kBannerOutput + new_user_output(caller.name); }

// The boards, each a row: Door/ShortNameBoards.EachRow/<row> runs the built door on it,
// DoorInMemory/ShortNameBoardsInMemory.InProcess/<row> the door in process over the in-memory
// host.
std::vector<DoorCase> short_name_cases() {
  std::vector<DoorCase> cases;
  // Each node reads its own files. The command tail is taken in capitals, so neither folder is
  // spelt as written.
  for (const auto& [folder, caller] :
       {std::pair{"twincatch-node1", kFirst}, std::pair{"twincatch-node2", kSecond}}) {
    DoorCase c{std::string(folder) + " reads its own configuration and DOOR.SYS",
               twin_board(),
               new_user(caller),
               {{"numbers.dat", new_user_record(caller)}}};
    c.arguments = {std::string(folder) + "/door.cfg"};
    cases.push_back(c);
  }
  // A name that only the short form matches to several is not found.
  {
    DoorCase c{
        "a typo'd folder of the configuration", twin_board(), report_output("Path not found"), {}};
    c.arguments = {"twincatch-nodeX/door.cfg"};
    cases.push_back(c);
  }
  {
    DoorCase c{"the short form itself, of the configuration's folder",
               twin_board(),
               report_output("Path not found"),
               {}};
    c.arguments = {"TWINCATC.H-N/door.cfg"};
    cases.push_back(c);
  }
  {
    DoorCase c{"a typo'd folder of the drop file",
               twin_board("twincatch-nodeX\\DOOR.SYS"),
               report_output("Path not found"),
               {}};
    c.arguments = {"twincatch-node2/door.cfg"};
    cases.push_back(c);
  }
  {
    Files board = twin_board("twincatch-node2\\nodedoorsysX");
    board["twincatch-node2/nodedoorsys1"] = drop_file(kFirst);
    board["twincatch-node2/nodedoorsys2"] = drop_file(kSecond);
    DoorCase c{
        "a typo'd drop file, both others NODEDOOR.SYS", board, report_output("File not found"), {}};
    c.arguments = {"twincatch-node2/door.cfg"};
    cases.push_back(c);
  }
  {
    // A file that the door writes is not made either: it would be a third of that 8.3 name.
    Files board = twin_board("twincatch-node2\\DOOR.SYS", "twincatch-node2\\noticefilenodeX");
    board["numbers.dat"] = new_user_record(kSecond);
    board["twincatch-node2/noticefilenode1"] = "node 1's notice\r\n";
    board["twincatch-node2/noticefilenode2"] = "node 2's notice\r\n";
    DoorCase c{"a typo'd notice file, both others NOTICEFI.LEN",
               board,
               kBannerOutput + caught_output(kSecond.name) + report_output("File not found"),
               {{"caught.log", catch_record(kSecond)}}};
    c.arguments = {"twincatch-node2/door.cfg"};
    cases.push_back(c);
  }
  // Where one entry alone has the 8.3 form, the short form still reaches it, as before.
  {
    Files board = twin_board();
    Files solo;
    for (const auto& [name, bytes] : board) {
      if (!name.starts_with("twincatch-node1/")) solo[name] = bytes;
    }
    DoorCase c{"TWINCATC.H-N for the only folder of that 8.3 name",
               solo,
               new_user(kSecond),
               {{"numbers.dat", new_user_record(kSecond)}}};
    c.arguments = {"TWINCATC.H-N/door.cfg"};
    cases.push_back(c);
  }
  return cases;
}

class ShortNameBoards : public ::testing::TestWithParam<DoorCase> {};
TEST_P(ShortNameBoards, EachRow) { run_door_case(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Door, ShortNameBoards, ::testing::ValuesIn(short_name_cases()), RowName());

class ShortNameBoardsInMemory : public ::testing::TestWithParam<DoorCase> {};
TEST_P(ShortNameBoardsInMemory, InProcess) { run_door_case_in_memory(GetParam()); }
INSTANTIATE_TEST_SUITE_P(DoorInMemory, ShortNameBoardsInMemory,
                         ::testing::ValuesIn(short_name_cases()), RowName());

// The copy of the report on standard error says which entries the name could not choose from.
struct SharedShortNameCase {
  std::string name;
  std::string argument;
  std::string drop_file;
  bool third_folder;  // a third folder of the same short name beside the two nodes
  std::string context;
};

void PrintTo(const SharedShortNameCase& c, std::ostream* out) { *out << c.name; }

const SharedShortNameCase kSharedShortNameCases[] = {
    {"a typo'd folder between two that share the short name", "twincatch-nodeX/door.cfg",
     "twincatch-node2\\DOOR.SYS", false,
     R"(TWINCATC.H-N could be "twincatch-node1" or "twincatch-node2"))"},
    {"a missing folder among three that share the short name", "twincatch-node2/door.cfg",
     "twincatch-node3\\DOOR.SYS", true,
     R"(TWINCATC.H-N could be "twincatch-node1", "twincatch-node2" or "twincatch-nodes"))"},
};

// One test per row: ShortNames/TheReport.NamesTheEntriesThatShareTheShortName/<the row's name>.
class TheReport : public ::testing::TestWithParam<SharedShortNameCase> {};
TEST_P(TheReport, NamesTheEntriesThatShareTheShortName) {
  const SharedShortNameCase& c = GetParam();
  Node node;
  node.write_files(twin_board(c.drop_file));
  if (c.third_folder) node.make_directory("twincatch-nodes");
  const RunResult result = node.run({c.argument});
  EXPECT_EQ(with_location_masked(result.standard_output), report_output("Path not found"));
  EXPECT_NE(result.standard_error.find(c.context), std::string::npos)
      << c.argument << ": " << result.standard_error;
}
INSTANTIATE_TEST_SUITE_P(ShortNames, TheReport, ::testing::ValuesIn(kSharedShortNameCases),
                         RowName());

}  // namespace
}  // namespace twincatch_test
