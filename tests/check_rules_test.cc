/*
 * Feeds fixed lines, phones and counts to the rules of door::check and compares the answers, and
 * drives its first-line tables through insertion, growth and lookup. The rule tests keep no state
 * from one input to the next. Each table test builds its own index, where the order of calls
 * matters: the first call for a key stores its line number and gives 0, and a later call for that
 * key gives the stored number back. Line numbers therefore start at 1.
 */
#include "check/check_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "check/check_index.h"

namespace door::check {
namespace {

// Punctuation does not count, so 000-000-0000 and 0000000000 get the same answer. One digit is
// enough for "all one digit", while a run needs seven. The run must also hold from the first digit
// to the last: 112-345-6789 breaks it at the second digit, and 123-456-7891 at the last, where 0
// would have to follow 9.
TEST(PlaceholderReason, PhonesNoCallerHas) {
  struct Case {
    std::string phone;
    std::optional<std::string_view> reason;
  } cases[] = {
      {"214-555-0134", std::nullopt},
      {"(214)555-0134", std::nullopt},
      {"555-0134", std::nullopt},
      {"", "is empty"},
      {"   ", "holds no digit"},
      {"NONE", "holds no digit"},
      {"xxx-xxx-xxxx", "holds no digit"},
      {"000-000-0000", "is all one digit"},
      {"0000000000", "is all one digit"},
      {"555-555-5555", "is all one digit"},
      {"9", "is all one digit"},
      {"123-456-7890", "is a run of consecutive digits"},
      {"987-654-3210", "is a run of consecutive digits"},
      {"1234567", "is a run of consecutive digits"},
      {"123456", std::nullopt},  // too short to be anybody's pattern
      {"123-456-7891", std::nullopt},
      {"112-345-6789", std::nullopt},
      {"890-123-4567", "is a run of consecutive digits"},  // past 9 comes 0
      {"098-765-4321", "is a run of consecutive digits"},  // and below 0 comes 9
  };
  for (const Case& c : cases) EXPECT_EQ(placeholder_reason(c.phone), c.reason) << c.phone;
}

// The number is the phone's digits with a 1 put before them: 0214555013 gives 10214555013, so it
// stays apart from 214555013. The rows with 6, 7, 18 and 19 digits fix the accepted range at 7 to
// 18.
TEST(PhoneDigits, TheLeadingPhoneOfALine) {
  struct Case {
    std::string line;
    std::string phone;
    std::optional<std::uint64_t> digits;
  } cases[] = {
      {"214-555-0134 JANE ROE of DALLAS, TX at 14:05 on 03-07", "214-555-0134", 12145550134},
      {"(214) 555-0134 JANE", "(214) 555-0134", 12145550134},
      {"2145550134", "2145550134", 12145550134},
      {"+1 214.555.0134/JANE", "+1 214.555.0134/", 112145550134},
      {"021-455-5013", "021-455-5013", 10214555013},  // a leading zero counts
      {"555-0134 X", "555-0134", 15550134},
      {"555-013 X", "555-013", std::nullopt},  // six digits: no phone
      {"JANE 214-555-0134", "", std::nullopt},
      {"", "", std::nullopt},
      {"1234567890123456789", "1234567890123456789", std::nullopt},  // too many to be one
      {"123456789012345678", "123456789012345678", 1123456789012345678},
  };
  for (const Case& c : cases) {
    // The phone ends before the first letter, so the time and date further along add no digits.
    // The blank before that letter is dropped, but the slash of "+1 214.555.0134/" stays. Text
    // with too few digits, such as 555-013, is still returned here though it has no number.
    EXPECT_EQ(leading_phone(c.line), c.phone) << c.line;
    EXPECT_EQ(phone_digits(c.line), c.digits) << c.line;
  }
}

TEST(Quoted, CallerTextNeverReachesATerminalAsCodes) {
  EXPECT_EQ(quoted("JANE ROE"), "\"JANE ROE\"");
  EXPECT_EQ(quoted(""), "\"\"");
  EXPECT_EQ(quoted("\x1b[2J@CLS@"), "\"\\x1B[2J@CLS@\"");
  EXPECT_EQ(quoted("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(quoted("\x7f\x80\xff\n"), "\"\\x7F\\x80\\xFF\\x0A\"");
  // Unlike quoted, printable leaves quotes and backslashes as they are, so a DOS path keeps its
  // spelling; only the byte 7 after it is written as a code.
  EXPECT_EQ(printable("C:\\BBS\\\x07\"X\""), "C:\\BBS\\\\x07\"X\"");
}

// The second count is the lines ended by LF alone, and an empty answer means no problem, also for
// a file with no lines. Counts of 1 and 6 get the wording for a whole file read as one line; 5 and
// 1, or 3 and 2, get the mixed wording, whose verb follows the number.
TEST(LineEndProblem, LfAloneOrMixed) {
  EXPECT_EQ(line_end_problem(7, 0), "");
  EXPECT_EQ(line_end_problem(0, 0), "");
  EXPECT_EQ(line_end_problem(1, 6),
            "its lines end with LF alone, which the door reads as one single line");
  EXPECT_EQ(line_end_problem(5, 1),
            "it mixes line ends: 1 line ends with LF alone, which the door joins to the line "
            "after it");
  EXPECT_EQ(line_end_problem(3, 2),
            "it mixes line ends: 2 lines end with LF alone, which the door joins to the line "
            "after it");
}

// Text shorter than the key is padded with zero bytes and longer text is cut, so texts that differ
// only past the key's size would become one key.
RegisterKey key_of(std::string_view text) {
  RegisterKey key{};
  std::memcpy(key.data(), text.data(), std::min(text.size(), key.size()));
  return key;
}

TEST(FirstLineIndex, TheFirstLineOfEveryKeyThroughGrowth) {
  constexpr std::uint32_t kKeys = 200000;  // many times the first table size
  auto phone = [](std::uint32_t n) {
    // The phone takes 12 characters and the closing zero byte. Below 200000 each n gives a
    // different phone, which the expected 0 for every insertion depends on.
    char text[16];
    std::snprintf(text, sizeof text, "214-%03u-%04u", n / 10000 % 1000, n % 10000);
    return std::string(text);
  };
  // Grown from nothing, from too small a size, and made at its size.
  for (const std::size_t reserved : {std::size_t{0}, std::size_t{kKeys / 10}, std::size_t{kKeys}}) {
    SCOPED_TRACE(reserved);
    FirstLineIndex<RegisterKey> index;
    index.reserve(reserved);
    for (std::uint32_t n = 0; n < kKeys; ++n) {
      ASSERT_EQ(index.first_line(key_of(phone(n)), n + 1), 0u) << n;
    }
    EXPECT_EQ(index.size(), kKeys);
    for (std::uint32_t n = 0; n < kKeys; n += 997) {
      // Asking with a line past the last shows that a repeat neither replaces the stored line nor,
      // by the size checked below, adds an entry.
      EXPECT_EQ(index.first_line(key_of(phone(n)), kKeys + 1), n + 1) << n;
    }
    EXPECT_EQ(index.size(), kKeys);
  }
}

// The dashed phones' table at a size of no power of two, made for the lines and grown past it:
// every first line found, and the size a third above the lines reserved, whatever their bytes.
TEST(PhoneLineIndex, TheFirstLineOfEveryPhoneAtAnySize) {
  constexpr std::uint32_t kKeys = 200000;
  for (const std::size_t reserved : {std::size_t{0}, std::size_t{kKeys / 7}, std::size_t{kKeys}}) {
    SCOPED_TRACE(reserved);
    PhoneLineIndex index;
    index.reserve(reserved);
    for (std::uint32_t n = 0; n < kKeys; ++n) {
      // The phones run from 2145550000 to 3729342081 without a repeat, so the 9999999999 looked up
      // later is certain to be absent.
      ASSERT_EQ(index.first_line(2145550000ull + n * 7919ull, n + 1), 0u) << n;
    }
    for (std::uint32_t n = 0; n < kKeys; n += 991) {
      EXPECT_EQ(index.find(2145550000ull + n * 7919ull), n + 1) << n;
      EXPECT_EQ(index.first_line(2145550000ull + n * 7919ull, kKeys + 1), n + 1) << n;
    }
    EXPECT_EQ(index.find(9999999999ull), 0u);
  }
  PhoneLineIndex sized;
  // No line is added: the size comes from the reservation alone, 10,000,000 times 4/3, rounded up.
  sized.reserve(10'000'000);
  EXPECT_EQ(sized.slots(), 13'333'334u);  // 8 bytes each: some 107 MB for 10^7 lines
}

TEST(FirstLineIndex, ShorterKeysAreKeysOfTheirOwn) {
  FirstLineIndex<RegisterKey> index;
  EXPECT_EQ(index.first_line(key_of("555-0134"), 1), 0u);
  // The trailing blank differs from the zero padding of the shorter key, so this is a new key. The
  // empty text, all padding, is a key too and not a sign of a free slot.
  EXPECT_EQ(index.first_line(key_of("555-0134 "), 2), 0u);
  EXPECT_EQ(index.first_line(key_of(""), 3), 0u);
  EXPECT_EQ(index.first_line(key_of("555-0134"), 4), 1u);
  EXPECT_EQ(index.first_line(key_of(""), 5), 3u);

  FirstLineIndex<DigitsKey> digits;
  EXPECT_EQ(digits.first_line({1, 2}, 7), 0u);
  // The same two numbers in the other order make another key.
  EXPECT_EQ(digits.first_line({2, 1}, 8), 0u);
  EXPECT_EQ(digits.first_line({1, 2}, 9), 7u);
}

TEST(QuotedList, JoinsWithCommasAndAnd) {
  EXPECT_EQ(quoted_list({}), "");
  EXPECT_EQ(quoted_list({"A"}), "\"A\"");
  EXPECT_EQ(quoted_list({"A", "B"}), "\"A\" and \"B\"");
  EXPECT_EQ(quoted_list({"A", "B", "C\x1B"}), "\"A\", \"B\" and \"C\\x1B\"");
}

// The recipes' own lines, and lines that start no copy for the configuration asked about.
TEST(LogonCopyInLine, TheCopyTwincatchLogonMakesForOneConfiguration) {
  struct Case {
    std::string line;
    std::string configuration;
    std::optional<std::string> copy;
  };
  const std::string wwiv =
      "  \"${bin}twincatch-logon\" ${3:+\"$3\"} \"$from\" \"door$2.sys\" \"node$2.cfg\" "
      "</dev/null >/dev/null";
  const std::string synchronet =
      "cmd = twincatch-logon --phone-form=nnn-nnn-nnnn %f door%#.sys node%#.cfg";
  // The configuration's name is matched against the line's last file name, whatever the letter
  // case, and the digits found there fill the same placeholder in the copy's name: NODE12.CFG
  // against node$2.cfg gives 12, so door$2.sys becomes door12.sys. The whole name must match,
  // which rules out node1.cfg.bak.
  const std::vector<Case> cases = {
      {wwiv, "node1.cfg", "door1.sys"},
      {wwiv, "NODE12.CFG", "door12.sys"},
      {synchronet, "node3.cfg", "door3.sys"},
      {"twincatch-logon /sbbs/node1/DOOR.SYS copy.sys door.cfg", "door.cfg", "copy.sys"},
      {"exec twincatch-logon \"$1\" \"${2}.sys\" \"node${2}.cfg\"", "node7.cfg", "7.sys"},
      // Another node's configuration, another name, no number where the pattern wants one.
      {"twincatch-logon FROM copy.sys door.cfg", "node1.cfg", std::nullopt},
      {synchronet, "nodeX.cfg", std::nullopt},
      {synchronet, "node1.cfg.bak", std::nullopt},
      // A copy named by a number this line does not give.
      {"twincatch-logon %f door%1.sys node%#.cfg", "node1.cfg", std::nullopt},
      // Comments, and lines that only mention the wrapper.
      {"# twincatch-logon %f door%#.sys node%#.cfg", "node1.cfg", std::nullopt},
      {"; cmd = twincatch-logon %f door%#.sys node%#.cfg", "node1.cfg", std::nullopt},
      {"rem twincatch-logon %1 door%2.sys node%2.cfg", "node1.cfg", std::nullopt},
      {"twincatch-logon --help", "node1.cfg", std::nullopt},
      {"twincatch node1.cfg", "node1.cfg", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(logon_copy_in_line(c.line, c.configuration), c.copy)
        << c.line << " / " << c.configuration;
  }
}

}  // namespace
}  // namespace door::check
