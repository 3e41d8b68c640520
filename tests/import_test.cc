// twincatch-import's reading of the hosts' user bases (the two samples that running hosts
// wrote, and damaged ones) and its plan: which account of each phone gets the record, and why
// each other account is skipped.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "import/import_plan.h"
#include "import/user_base.h"

namespace account_import {
namespace {

// Reads the file in binary, so that line ends and control bytes arrive as they lie on disk and the
// fixed offsets used below stay true.
std::string sample(std::string_view name) {
  std::ifstream in(std::string(TWINCATCH_TESTDATA) + "/user-bases/" + std::string(name),
                   std::ios::binary);
  // Only an EXPECT fits here, as ASSERT needs a function that returns void. After a failed open
  // the test goes on with an empty string.
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
const std::string kSynchronetSample = "synchronet-3.22-user.tab";
const std::string kWwivSample = "wwiv-5.9-user.lst";

// Gives the refusal's message, or a text that equals none of the expected messages, so a base read
// without an error fails its comparison. An exception of another type passes through and fails the
// whole test.
std::string error_of(HostKind kind, std::string_view bytes) {
  try {
    read_user_base(kind, bytes);
  } catch (const UserBaseError& error) {
    return error.message;
  }
  return "(read without an error)";
}

TEST(UserBase, SynchronetSampleAsItsDoorSysLinesGiveIt) {
  const std::vector<Account> accounts =
      read_user_base(HostKind::synchronet, sample(kSynchronetSample));
  // An ASSERT, because the indexing below must not run on a shorter list.
  ASSERT_EQ(accounts.size(), 4u);
  // Accounts stand in the order of their numbers from 1, so user n is at index n - 1.
  const Account& carl = accounts[2];
  EXPECT_EQ(carl.number, 3);
  EXPECT_EQ(carl.name, "Carl Clone");  // the alias, as on line 10
  EXPECT_EQ(carl.city, "Waco, Tx");
  EXPECT_EQ(carl.phone, "214-555-0134");
  EXPECT_TRUE(carl.deleted);  // misc flags 26917: bit 0
  EXPECT_FALSE(carl.inactive);
  const FirstOn& when = carl.first_on;
  // Compared as one list, so that a mismatch prints all six parts together.
  EXPECT_EQ(
      std::vector<int>({when.year, when.month, when.day, when.hours, when.minutes, when.seconds}),
      std::vector<int>({2027, 1, 1, 22, 11, 30}));
  EXPECT_TRUE(when.has_time && when.utc);
  // 26916 and 26917 differ in bit 0 alone, so this pair shows that no other flag marks an account
  // as deleted.
  EXPECT_FALSE(accounts[1].deleted);  // Alice, 26916
  EXPECT_EQ(accounts[0].phone, "000-000-0000");
}

TEST(UserBase, WwivSampleAsItsDoorSysLinesGiveIt) {
  const std::vector<Account> accounts = read_user_base(HostKind::wwiv, sample(kWwivSample));
  ASSERT_EQ(accounts.size(), 19u);  // records 1 to 19; record 0 is no account
  const Account& erin = accounts[10];
  EXPECT_EQ(erin.number, 11);
  EXPECT_EQ(erin.name, "Erin Eve");    // the real name, as on line 10
  EXPECT_EQ(erin.city, "Dallas, TX");  // "city, state", as on line 11
  EXPECT_EQ(erin.phone, "817-555-0111");
  EXPECT_EQ(std::vector<int>({erin.first_on.year, erin.first_on.month, erin.first_on.day}),
            std::vector<int>({2027, 1, 1}));
  // This base gives the date as MM/DD/YY with no time of day, so the hours, minutes and seconds
  // are not compared.
  EXPECT_FALSE(erin.first_on.has_time);
}

// Damaged and wrong user bases: each refused with the record it failed on.
TEST(UserBase, RefusedWithTheRecordThatFails) {
  const std::string tab = sample(kSynchronetSample);
  const std::string lst = sample(kWwivSample);
  std::string tab_few_fields = tab;
  // Cuts from the line end before record 3 up to, but not including, its own line end, which the
  // search from offset 2000 finds by counting on lines of 1000 bytes. The tab after the name opens
  // an empty third field, hence the "3 fields" expected below.
  tab_few_fields.replace(tab_few_fields.find("\n3\t"),
                         tab_few_fields.find('\n', 1000 * 2) - tab_few_fields.find("\n3\t"),
                         "\n3\tCarl Clone\t");
  std::string tab_bad_date = tab;
  // Both texts are 16 characters long, so the line keeps its length and only the form of the date
  // is wrong.
  tab_bad_date.replace(tab_bad_date.find("20270101T221219Z"), 16, "2027-01-01 22:12");
  std::string tab_renumbered = tab;
  tab_renumbered.replace(tab_renumbered.find("\n2\t"), 3, "\n7\t");
  std::string lst_no_nul = lst;
  // Record n starts at n * 1024, as record 0 takes the first 1024 bytes. The 13 digits fill the
  // whole phone field, including the place of its NUL.
  lst_no_nul.replace(5 * 1024 + 59, 13, "2145550134999");
  std::string lst_bad_date = lst;
  // Eight characters over eight, so nothing after the date moves.
  lst_bad_date.replace(9 * 1024 + 183, 8, "2027-1-1");
  // The cuts are chosen to fall inside a record: 2500 bytes hold two tab lines of 1000 and half of
  // the third, and 12 * 1024 + 100 bytes hold records 0 to 11 whole and 100 bytes of record 12.
  const struct Case {
    const char* what;
    HostKind kind;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"empty tab", HostKind::synchronet, "", "it is empty: no account to read"},
      {"empty lst", HostKind::wwiv, "", "it is empty: no account to read"},
      {"tab cut short", HostKind::synchronet, tab.substr(0, 2500),
       "record 3 is cut short: it has no line end (the file is truncated)"},
      {"tab with too few fields", HostKind::synchronet, tab_few_fields,
       "record 3 has 3 fields, too few for a Synchronet user.tab line (its first-on date is "
       "field 31)"},
      {"tab with a bad date", HostKind::synchronet, tab_bad_date,
       "record 4: the first-on date (field 31) is \"2027-01-01 22:12\", not YYYYMMDDThhmmssZ"},
      {"tab out of order", HostKind::synchronet, tab_renumbered,
       "record 2 begins with \"7\", not its user number 2"},
      {"lst read as a tab", HostKind::synchronet, lst,
       "it holds NUL bytes, which a Synchronet user.tab (text lines) never does: is it another "
       "host's user base?"},
      {"lst cut short", HostKind::wwiv, lst.substr(0, 12 * 1024 + 100),
       "record 12 is cut short: 100 of its 1024 bytes (the file is truncated)"},
      {"lst with a field unended", HostKind::wwiv, lst_no_nul,
       "record 5: the phone (13 bytes at offset 59) has no NUL end"},
      {"lst with a bad date", HostKind::wwiv, lst_bad_date,
       "record 9: the first-on date is \"2027-1-1\", not MM/DD/YY"},
      {"tab read as an lst", HostKind::wwiv, tab,
       "record 0 is not all zero bytes, as the first record of a WWIV user.lst is: is it "
       "another host's user base?"},
      {"lst of empty slots", HostKind::wwiv, std::string(3 * 1024, '\0'),
       "it holds no account, only empty slots"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.kind, c.bytes), c.message) << c.what;
}

// Accounts made here differ in date only by the day in May 2026, with no time, so the day alone
// decides which is older.
Account account(long number, std::string phone, int day, bool deleted = false) {
  Account a;
  a.number = number;
  a.name = "USER " + std::to_string(number);
  a.phone = std::move(phone);
  a.first_on = {2026, 5, day, 0, 0, 0, false, false};
  a.deleted = deleted;
  return a;
}

// Keeps the order of the list, so the comparisons below check the plan's order as well as its
// members.
std::vector<long> numbers(const std::vector<const Account*>& accounts) {
  std::vector<long> out;
  for (const Account* a : accounts) out.push_back(a->number);
  return out;
}

// The oldest account of each phone gets the record, by its first-on date, not its number.
TEST(ImportPlan, OneRecordPerPhoneForItsOldestAccount) {
  // Users 2, 4 and 7 share a phone. User 2 has the lowest number but the latest day, 9; users 4
  // and 7 tie on day 4, and user 4 goes first. User 6 is alone with a usable phone.
  const std::vector<Account> accounts = {
      account(1, "000-000-0000", 1), account(2, "214-555-0134", 9), account(3, "", 3),
      account(4, "214-555-0134", 4), account(5, "555-0134", 5),     account(6, "817-555-0111", 6),
      account(7, "214-555-0134", 4), account(8, "123-456-7890", 8),
  };
  const ImportPlan plan = plan_import(accounts, {}, {});
  EXPECT_EQ(numbers(plan.to_add), std::vector<long>({4, 6}));
  ASSERT_EQ(plan.twins.size(), 1u);
  // Twins are listed oldest first, the one that gets the record at the head.
  EXPECT_EQ(numbers(plan.twins[0]), std::vector<long>({4, 7, 2}));
  std::vector<std::string> skipped;
  // The skipped accounts follow the order of the user base, not of the phones. With the two in
  // to_add they make up all eight.
  for (const Skipped& s : plan.skipped) {
    skipped.push_back(std::to_string(s.account->number) + ": " + s.why);
  }
  EXPECT_EQ(skipped,
            std::vector<std::string>({
                "1: the phone \"000-000-0000\" is all one digit: a placeholder, not a caller's own",
                "2: shares 214-555-0134 with user 4, the oldest account with it, whose record "
                "catches it",
                "3: no phone",
                "5: the phone \"555-0134\" is not 12 characters: the door compares a line's first "
                "12 with the whole phone, so no record catches it",
                "7: shares 214-555-0134 with user 4, the oldest account with it, whose record "
                "catches it",
                "8: the phone \"123-456-7890\" is a run of consecutive digits: a placeholder, not "
                "a caller's own",
            }));
}

// A phone on file gets no record, whoever has it; deleted accounts count unless left out.
TEST(ImportPlan, OnFileAndDeletedAccounts) {
  // User 1 is deleted yet the oldest with its phone, so it takes the record from user 2 until
  // deleted accounts are left out.
  const std::vector<Account> accounts = {account(1, "214-555-0134", 1, true),
                                         account(2, "214-555-0134", 2),
                                         account(3, "817-555-0111", 3, true)};
  const RegisterKeys on_file = {{"817-555-0111", 7}, {"817-555-0111 X", 2}};
  ImportPlan plan = plan_import(accounts, on_file, {});
  EXPECT_EQ(numbers(plan.to_add), std::vector<long>({1}));
  ASSERT_EQ(plan.skipped.size(), 2u);
  EXPECT_EQ(plan.skipped[1].why, "817-555-0111 is already on file (numbers.dat line 7)");

  plan = plan_import(accounts, on_file, {.skip_deleted = true});
  // With user 1 left out, the record passes to user 2, the next oldest with that phone.
  EXPECT_EQ(numbers(plan.to_add), std::vector<long>({2}));
  EXPECT_EQ(plan.skipped[0].why, "deleted, left out (--skip-deleted)");
  EXPECT_EQ(numbers(plan.twins[0]), std::vector<long>({1, 2}));  // still shown as twins
}

// A phone holding a byte that would end its record's line or the register's data gets no
// record; any other control byte does not stop one.
TEST(ImportPlan, APhoneThatWouldEndItsRecordGetsNone) {
  for (const char byte : {'\r', '\n', '\x1a', '\x19'}) {
    // Ten characters, the byte and a "4" make 12, so the phone passes the length rule and the byte
    // alone decides the outcome.
    const std::vector<Account> accounts = {account(1, std::string("214-555-01") + byte + "4", 1)};
    const ImportPlan plan = plan_import(accounts, {}, {});
    // Byte 25 stands right beside 26 and must not be taken for it.
    const bool ends = byte != '\x19';
    EXPECT_EQ(plan.to_add.size(), ends ? 0u : 1u) << int(byte);
    // Stops here on a wrong count, as skipped[0] is read below.
    ASSERT_EQ(plan.skipped.size(), ends ? 1u : 0u) << int(byte);
    if (ends) {
      EXPECT_TRUE(plan.skipped[0].why.ends_with("holds a line end or a byte 26"))
          << plan.skipped[0].why;
    }
  }
}

}  // namespace
}  // namespace account_import
