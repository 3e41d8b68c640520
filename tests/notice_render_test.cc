// The notice as a caller's terminal gets it from twincatch-notice: the expected bytes spelt out
// here, independently of the renderer.

#include "notice/notice_render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/door_texts.h"

namespace notice {
namespace {

using twincatch_test::Caller;

const std::string kEsc = "\x1b";
const std::string kClear = kEsc + "[2J" + kEsc + "[H";
const std::string kReset = kEsc + "[0m";

// The notice file's lines, as the door's reader gives them.
std::vector<std::string> lines_of(const std::string& file) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < file.size();) {
    const std::size_t end = file.find("\r\n", start);
    lines.push_back(file.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::vector<std::string> shown(const std::string& name, const std::string& user_name,
                               const std::string& phone) {
  return twincatch_test::notice_shown(name, user_name, phone);
}

TEST(NoticeRender, TheDoorsNoticeAsATerminalShowsIt) {
  const Caller jane;
  EXPECT_EQ(render_notice(lines_of(twincatch_test::notice(jane)), "JANE ROE", false),
            shown("JANE ROE", "JANE ROE", "214-555-0134"));
  // Without a drop file there is no name for @USER@.
  EXPECT_EQ(render_notice(lines_of(twincatch_test::notice(jane)), "", false),
            shown("JANE ROE", "", "214-555-0134"));
}

// Whatever the caller typed, in the name the notice holds, in the phone and in the name of the
// drop file: no @-code acts, and no byte a terminal acts on reaches it.
TEST(NoticeRender, NoCallerTextActsAsACode) {
  struct Case {
    const char* name;
    std::string notice_name;  // as the door wrote it into the notice ('@' already '?')
    std::string phone;
    std::string user_name;  // line 10 of the drop file
    bool utf8;
    std::string name_shown, phone_shown, user_shown;
  };
  const Case cases[] = {
      {"codes in the phone and in the drop file's name", "JANE ROE", "@CLS@214 @X4F@PAUSE@",
       "@CLS@JANE@X0F@USER@", false, "JANE ROE", "@CLS@214 @X4F@PAUSE@", "@CLS@JANE@X0F@USER@"},
      {"a name in the notice with codes after the door's start of line 9", "@X0F?CLS?", "214", "J",
       false, "@X0F?CLS?", "214", "J"},
      {"ESC, BEL, LF and DEL, as look-alikes", "J\x1b[2J\x07", "214\n555\x7f",
       "\x1b]0;x\x07\x1b[31m", false, "J<[2J*",
       "214\xdb"
       "555^",
       "<]0;x*<[31m"},
      {"the same as code page 437 glyphs in UTF-8", "J\x1b\x07", "214\n\x7f", "\x1b\x01", true,
       "J\u2190\u2022", "214\u25d9\u2302", "\u2190\u263a"},
      {"bytes from 128: as they are", "JOS\x90", "\x9b", "\x82\xe1", false, "JOS\x90", "\x9b",
       "\x82\xe1"},
      {"bytes from 128 in UTF-8: their glyphs", "JOS\x90", "\x9b", "\x82\xe1", true, "JOS\u00c9",
       "\u00a2", "\u00e9\u00df"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Caller caller;
    caller.name = c.notice_name;
    caller.phone = c.phone;
    const std::vector<std::string> parts =
        render_notice(lines_of(twincatch_test::notice(caller)), c.user_name, c.utf8);
    EXPECT_EQ(parts, shown(c.name_shown, c.user_shown, c.phone_shown));
    for (const std::string& part : parts) {
      // The only ESCs are the notice's own codes: clear, two colours, the colour of line 15,
      // the reset.
      std::size_t escapes = 0;
      for (const char byte : part) escapes += byte == '\x1b';
      EXPECT_LE(escapes, 5u);
      EXPECT_EQ(part.find('\x07'), std::string::npos);
      EXPECT_EQ(part.find('\x7f'), std::string::npos);
    }
  }
}

// The sysop's own text around the codes: codes that are not the notice's stay text, a colour
// needs two hexadecimal digits, LF alone ends a line, and every @PAUSE@ is a wait.
TEST(NoticeRender, CodesAndTextOfAHandWrittenNotice) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {"unknown codes and a bare @",
       {"@FOO@ a@b @X @XG1 @X1"},
       {"@FOO@ a@b @X @XG1 @X1\r\n" + kReset}},
      {"colours: lower-case digits, blinking and a background",
       {"@X1f1@Xf4x@X8B"},
       {kEsc + "[0;97;44m1" + kEsc + "[0;31;47;5mx" + kEsc + "[0;96;40;5m\r\n" + kReset}},
      {"@USER@ and @CLS@ inside a line",
       {"Hi @USER@!@CLS@"},
       {"Hi JANE!" + kClear + "\r\n" + kReset}},
      {"two waits and a line ended by LF alone",
       {"a@PAUSE@b\nc", "@PAUSE@"},
       {"a", "b\r\nc\r\n", "\r\n" + kReset}},
      {"no lines", {}, {kReset}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(render_notice(c.lines, "JANE", false), c.parts);
  }
}

}  // namespace
}  // namespace notice
