// twincatch-lockout-copy's rules, and what the hosts' name filters then do with the file it
// wrote: a small model of each filter, written from how the host reads it, says which names it
// refuses.
#include "lockout_copy/lockout_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "lockout_copy/filter_rules.h"
#include "tests/support/node.h"
#include "textio/host/host.h"

namespace lockout_copy {
namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) { return upper(c); });
  return out;
}

// '*' matching any run of characters, the rest one for one.
bool wildcard_match(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) return name.empty();
  if (pattern[0] == '*') {
    for (std::size_t skip = 0; skip <= name.size(); ++skip) {
      if (wildcard_match(pattern.substr(1), name.substr(skip))) return true;
    }
    return false;
  }
  return !name.empty() && pattern[0] == name[0] &&
         wildcard_match(pattern.substr(1), name.substr(1));
}

// Synchronet's name.can, read line by line from the top: blanks in front are passed over, ';'
// lines are comments, a TAB ends the pattern, a trailing '~' means "contains", '^' "begins
// with", '*' is a wildcard, letters compare without regard to case. The first line that
// matches decides: a '!' line (an exception) lets the name through, any other refuses it.
bool name_can_refuses(const std::vector<std::string>& lines, std::string_view name) {
  const std::string wanted = upper(name);
  for (const std::string& line : lines) {
    std::string_view pattern = line;
    pattern.remove_prefix(std::min(pattern.find_first_not_of(' '), pattern.size()));
    if (pattern.empty() || pattern[0] == ';') continue;
    const bool exception = pattern[0] == '!';
    if (exception) pattern.remove_prefix(1);
    pattern = pattern.substr(0, pattern.find('\t'));
    const std::string text = upper(pattern);
    bool matches;
    if (!text.empty() && text.back() == '~') {
      matches = wanted.find(text.substr(0, text.size() - 1)) != std::string::npos;
    } else if (!text.empty() && text.back() == '^') {
      matches = wanted.starts_with(text.substr(0, text.size() - 1));
    } else {
      matches = wildcard_match(text, wanted);
    }
    if (matches) return !exception;
  }
  return false;
}

// WWIV's trashcan.txt: each line whole, blanks included, without regard to case; "*foo*"
// contains, "foo*" begins with, "*foo" ends with; a '*' anywhere else, or alone, matches no
// name.
bool trashcan_refuses(const std::vector<std::string>& lines, std::string_view name) {
  const std::string wanted = upper(name);
  for (const std::string& line : lines) {
    std::string text = upper(line);
    const bool leading = text.size() > 1 && text.front() == '*';
    const bool trailing = text.size() > 1 && text.back() == '*';
    std::string core = text.substr(leading ? 1 : 0);
    if (trailing) core.pop_back();
    if (core.find('*') != std::string::npos || text == "*") continue;
    if (leading && trailing ? wanted.find(core) != std::string::npos
        : leading           ? wanted.ends_with(core)
        : trailing          ? wanted.starts_with(core)
                            : wanted == core) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> lines(std::string_view bytes) {
  std::vector<std::string> out;
  std::istringstream in{std::string(bytes)};
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

struct Copied {
  int status;
  std::string filter;
  std::string out;
  std::string err;
};

// The lockout list copied into `filter_name` as it holds `filter` (nothing: no such file).
Copied copy_into(std::string_view lockout, std::string_view filter_name, const char* filter) {
  twincatch_test::Node node;
  node.write_file("lockout.lst", lockout);
  if (filter != nullptr) node.write_file(filter_name, filter);
  std::ostringstream out;
  std::ostringstream err;
  const int status =
      copy_lockout_list({node.path("lockout.lst"), node.path(filter_name)}, out, err);
  return {status, node.read_file(filter_name), out.str(), err.str()};
}

constexpr const char* kStockNameCan =
    "; Names that new users may not take\n"
    "; name~ contains, name^ begins with, * a wildcard, !name an exception\n"
    "ALL\n"
    "GUEST\n"
    "SYSOP~\n"
    "*BBS*\n"
    ";\n"
    "!~\n"
    "; end of list\n";

TEST(LockoutCopy, CaughtNamesLandWhereNameCanReadsThem) {
  // Bob Bravo opened a second account as "BobB"; both names are on the lockout list.
  const Copied copied = copy_into("Bob Bravo\r\nBobB\r\n", "name.can", kStockNameCan);
  ASSERT_EQ(copied.status, kAllCopied) << copied.err;
  const std::vector<std::string> filter = lines(copied.filter);
  EXPECT_TRUE(name_can_refuses(filter, "Bob Bravo"));
  EXPECT_TRUE(name_can_refuses(filter, "bobb"));
  EXPECT_FALSE(name_can_refuses(filter, "Carol Plain"));
  // What was refused before still is, and only that.
  EXPECT_TRUE(name_can_refuses(filter, "guest"));
  EXPECT_TRUE(name_can_refuses(filter, "My Sysop Son"));
  EXPECT_TRUE(name_can_refuses(filter, "THE BBS KID"));
  EXPECT_FALSE(name_can_refuses(filter, "Bob"));
  // Appended after the exception line, as a plain append would, the names are never read.
  const std::vector<std::string> appended = lines(std::string(kStockNameCan) + "Bob Bravo\nBobB\n");
  EXPECT_FALSE(name_can_refuses(appended, "Bob Bravo"));
  EXPECT_FALSE(name_can_refuses(appended, "BobB"));
}

TEST(LockoutCopy, NamesHeldForReviewWouldHaveActedAsPatterns) {
  // Each held name, were it copied above the exception line, would refuse or let through other
  // callers: the reason it is held.
  const std::vector<std::string> stock = lines(kStockNameCan);
  struct Case {
    std::string name;
    std::string other_caller;
  } cases[] = {{"E~", "JANE ROE"}, {"J^", "JOHN SMITH"}, {"*R*", "MARY"}};
  for (const Case& c : cases) {
    std::vector<std::string> with = stock;
    with.insert(with.begin() + 7, c.name);
    EXPECT_FALSE(name_can_refuses(stock, c.other_caller)) << c.name;
    EXPECT_TRUE(name_can_refuses(with, c.other_caller)) << c.name;
    EXPECT_FALSE(held_because(Filter::name_can, c.name).empty()) << c.name;
  }
  // A '!' name above the others lets a refused name through.
  std::vector<std::string> with = stock;
  with.insert(with.begin() + 2, "!GUEST");
  EXPECT_TRUE(name_can_refuses(stock, "GUEST"));
  EXPECT_FALSE(name_can_refuses(with, "GUEST"));
  EXPECT_NE(held_because(Filter::name_can, "!GUEST").find("exception"), std::string::npos);
}

TEST(LockoutCopy, TrashcanRefusesTheCopiedNamesAndKeepsItsStockSysop) {
  const Copied copied =
      copy_into("Bob Baker\r\nBOBBY\r\nSysop\r\n*E\r\n", "trashcan.txt", "SYSOP\r\n");
  EXPECT_EQ(copied.status, kSomeHeld);
  EXPECT_EQ(copied.filter, "SYSOP\r\nBob Baker\r\nBOBBY\r\n");
  const std::vector<std::string> filter = lines(copied.filter);
  EXPECT_TRUE(trashcan_refuses(filter, "bob baker"));
  EXPECT_TRUE(trashcan_refuses(filter, "Bobby"));
  EXPECT_TRUE(trashcan_refuses(filter, "sysop"));
  EXPECT_FALSE(trashcan_refuses(filter, "Carol Plain"));
  EXPECT_FALSE(trashcan_refuses(filter, "Bob Baker "));  // no trimming
  // The held "*E" would refuse every name ending in E.
  std::vector<std::string> with = filter;
  with.push_back("*E");
  EXPECT_TRUE(trashcan_refuses(with, "JANE"));
  EXPECT_FALSE(trashcan_refuses(filter, "JANE"));
}

// What a copy leaves in the filter: a name the filter holds in another letter case is already
// refused and not added; a byte 26 that ends the file is written over, as the door appends.
TEST(LockoutCopy, FilterBytesAfterACopy) {
  struct Case {
    const char* lockout;
    const char* filter_name;
    const char* filter;
    std::string expected;
    int status;
  } cases[] = {
      {"guest\r\nNew One\r\n", "name.can", "GUEST\n!~\n", "GUEST\nNew One\n!~\n", kAllCopied},
      {"sysop\r\n", "trashcan.txt", "SYSOP\r\n", "SYSOP\r\n", kAllCopied},
      // An empty filter gets the system's own line end.
      {"Bob\r\nbob\r\n", "name.can", "", "Bob" + std::string(textio::host::message_line_end()),
       kAllCopied},
      {"Bob\r\n", "trashcan.txt", "SYSOP\r\n\x1a", "SYSOP\r\nBob\r\n", kAllCopied},
      {"Bob\r\n", "trashcan.txt", "SYSOP\x1a", "SYSOP\r\nBob\r\n", kAllCopied},
      {"Bob\r\n", "name.can", "SYSOP\n\x1a", "SYSOP\nBob\n", kAllCopied},
  };
  for (const Case& c : cases) {
    const Copied copied = copy_into(c.lockout, c.filter_name, c.filter);
    EXPECT_EQ(copied.status, c.status) << c.lockout << " into " << c.filter;
    EXPECT_EQ(copied.filter, c.expected) << c.lockout << " into " << c.filter;
    EXPECT_EQ(copied.out, "") << "a copy says nothing unless asked";
  }
  // The stock name.can's GUEST line refuses "guest" as it is, so nothing was lost.
  EXPECT_TRUE(name_can_refuses(lines(kStockNameCan), "guest"));
}

// The command line: questions answered on standard output, touching no file; mistakes refused
// with the usage on standard error; --verbose adds the summary.
TEST(LockoutCopy, CommandLine) {
  struct Case {
    std::vector<std::string> arguments;  // {node} is the node's folder
    int status;
    std::string out_begins;
    std::string err_begins;
  } cases[] = {
      {{"--help"}, kAllCopied, "usage: twincatch-lockout-copy [--verbose] LOCKOUT FILTER", ""},
      {{"-h", "{node}/lockout.lst", "{node}/name.can"}, kAllCopied, "usage: ", ""},
      {{"--version"}, kAllCopied, "twincatch-lockout-copy " TWINCATCH_VERSION "\n", ""},
      {{"--quiet", "{node}/lockout.lst", "{node}/name.can"},
       kRefused,
       "",
       "twincatch-lockout-copy: unknown option --quiet\nusage: "},
      {{"{node}/lockout.lst"},
       kRefused,
       "",
       "twincatch-lockout-copy: LOCKOUT and FILTER are needed"},
      {{}, kRefused, "", "twincatch-lockout-copy: LOCKOUT and FILTER are needed\nusage: "},
      {{"--verbose", "{node}/lockout.lst", "{node}/name.can"},
       kAllCopied,
       "twincatch-lockout-copy: 1 copied to {node}/name.can, 0 held for review in "
       "{node}/lockout.lst.review\n",
       ""},
  };
  for (const Case& c : cases) {
    twincatch_test::Node node;
    node.write_file("lockout.lst", "Bob\r\n");
    const auto with_node = [&](std::string text) {
      for (std::size_t at; (at = text.find("{node}")) != std::string::npos;)
        text.replace(at, 6, node.root());
      return text;
    };
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) arguments.push_back(with_node(argument));
    std::ostringstream out;
    std::ostringstream err;
    const int status = copy_lockout_list(arguments, out, err);
    const std::string name = c.arguments.empty() ? "(none)" : c.arguments[0];
    EXPECT_EQ(status, c.status) << name;
    EXPECT_TRUE(out.str().starts_with(with_node(c.out_begins))) << name << ": " << out.str();
    EXPECT_TRUE(err.str().starts_with(with_node(c.err_begins))) << name << ": " << err.str();
    EXPECT_EQ(out.str().empty(), c.out_begins.empty()) << name << ": " << out.str();
    EXPECT_EQ(err.str().empty(), c.err_begins.empty()) << name << ": " << err.str();
    const bool copied = c.status == kAllCopied && c.arguments[0] == "--verbose";
    EXPECT_EQ(node.exists("name.can"), copied) << name;
  }
}

TEST(LockoutCopy, ExceptionLineAndFilterKind) {
  struct Case {
    std::vector<std::string> lines;
    std::size_t name_can;
  } cases[] = {
      {{}, 0},
      {{"SYSOP", "GUEST"}, 2},
      {{"SYSOP", "!~", "; end"}, 1},
      {{"; !not this", "  !~", "!GUEST"}, 1},  // blanks in front are passed over, comments not
      {{"A!B", "B~"}, 2},                      // a '!' inside a line is no exception
  };
  for (const Case& c : cases) {
    EXPECT_EQ(insertion_line(Filter::name_can, c.lines), c.name_can);
    EXPECT_EQ(insertion_line(Filter::trashcan, c.lines), c.lines.size());
  }
  EXPECT_EQ(filter_for("/opt/wwiv/gfiles/trashcan.txt"), Filter::trashcan);
  EXPECT_EQ(filter_for("TRASHCAN.TXT"), Filter::trashcan);
  EXPECT_EQ(filter_for("/sbbs/text/name.can"), Filter::name_can);
  EXPECT_EQ(filter_for("trashcan.txt.bak"), Filter::name_can);
  EXPECT_TRUE(already_listed({"SYSOP"}, "Sysop"));
  EXPECT_FALSE(already_listed({"SYSOP"}, "Sysop Son"));
  EXPECT_EQ(visible(std::string("A\x1b[2J\x9b\x81", 7)), "A\\x1B[2J\\x9B\\x81");
}

TEST(LockoutCopy, NameCanAndTrashcanHoldDifferentNames) {
  struct Case {
    std::string name;
    bool held_by_name_can;
    bool held_by_trashcan;
  } cases[] = {
      {"JANE ROE", false, false},   {"E~", true, false},    {"J^", true, false},
      {"!JANE", true, false},       {";JANE", true, false}, {"A?B", true, false},
      {"BACK\\SLASH", true, false}, {"*E", true, true},     {"E*", true, true},
      {"*E*", true, true},          {"A*B", true, true},    {"*", true, true},
      {" *E", true, true},          {"TAB\tX", true, true}, {"K\x81HN", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!held_because(Filter::name_can, c.name).empty(), c.held_by_name_can) << c.name;
    EXPECT_EQ(!held_because(Filter::trashcan, c.name).empty(), c.held_by_trashcan) << c.name;
  }
}

}  // namespace
}  // namespace lockout_copy
