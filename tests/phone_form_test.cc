// --phone-form=nnn-nnn-nnnn: a phone the host let a caller type freely is taken as
// nnn-nnn-nnnn, so that a second account typed another way is caught. The rule, the option on
// the command line, and the built door with and without it.

#include "door/phone_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/door_case.h"
#include "tests/support/door_texts.h"
#include "tests/support/node.h"
#include "textio/command_line.h"

namespace twincatch_test {
namespace {

using door::PhoneForm;

// A phone is dashed only when blanks, parentheses, dashes, dots, slashes and plus signs are all it
// holds besides ten digits, or eleven beginning with 1. "+1 (214) 555-0134" holds the digits
// 12145550134; the leading 1 goes and the other ten are cut 3-3-4 into 214-555-0134. One foreign
// character, such as the x of an extension, leaves the whole phone untouched.
TEST(PhoneForm, TenDigitsWithSeparatorsOnlyAreDashed) {
  struct Case {
    const char* phone;
    const char* dashed;
  } cases[] = {
      {"214-555-0134", "214-555-0134"},
      {"(214)5550134", "214-555-0134"},
      {"(214)555-0134", "214-555-0134"},
      {"214 555 0134", "214-555-0134"},
      {"2145550134", "214-555-0134"},
      {"214.555.0134", "214-555-0134"},
      {" 214/555/0134 ", "214-555-0134"},
      {"+1 (214) 555-0134", "214-555-0134"},
      {"12145550134", "214-555-0134"},
      // Any other phone stays as it is.
      {"22145550134", "22145550134"},  // 11 digits not beginning with 1
      {"214555013", "214555013"},      // 9 digits
      {"214-555-0134 x12", "214-555-0134 x12"},
      {"214_555_0134", "214_555_0134"},
      {"214\t555\t0134", "214\t555\t0134"},  // a TAB is no blank
      {"+44 20 7946 0958", "+44 20 7946 0958"},
      {"", ""},
      {"()-./+ ", "()-./+ "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(door::in_phone_form(c.phone, PhoneForm::dashed), c.dashed) << c.phone;
    // The same phones under as_written come back byte for byte, also those the dashed form would
    // change.
    EXPECT_EQ(door::in_phone_form(c.phone, PhoneForm::as_written), c.phone) << c.phone;
  }
}

// The option counts only as the first word and only with its "=". Its value keeps the case it was
// typed in, while the tail is upper-cased without its leading blanks.
TEST(PhoneForm, TheOptionBeforeThePath) {
  struct Case {
    std::string raw;
    // Empty and absent differ: "--phone-form=" gives an empty value, a line without the option
    // gives nullopt and leaves its whole text to the tail.
    std::optional<std::string> value;
    std::string tail;  // command_tail_from(rest)
  } cases[] = {
      {"--phone-form=nnn-nnn-nnnn door.cfg", "nnn-nnn-nnnn", "DOOR.CFG"},
      {"  --PHONE-FORM=NNN-NNN-NNNN   c:\\bbs\\door.cfg", "NNN-NNN-NNNN", "C:\\BBS\\DOOR.CFG"},
      {"--phone-form= door.cfg", "", "DOOR.CFG"},
      {"--phone-form=other", "other", ""},
      {"door.cfg --phone-form=nnn-nnn-nnnn", std::nullopt, "DOOR.CFG --PHONE-FORM=NNN-NNN-NNNN"},
      {"--phone-form door.cfg", std::nullopt, "--PHONE-FORM DOOR.CFG"},
      {"", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const textio::LeadingOption option = textio::leading_option_from(c.raw, door::kPhoneFormOption);
    EXPECT_EQ(option.value, c.value) << c.raw;
    EXPECT_EQ(textio::command_tail_from(option.rest), c.tail) << c.raw;
  }
  // Because the value arrives as typed, the lookup itself has to ignore case. An empty value names
  // no form either.
  EXPECT_EQ(door::phone_form_named("nnn-nnn-nnnn"), PhoneForm::dashed);
  EXPECT_EQ(door::phone_form_named("NNN-NNN-NNNN"), PhoneForm::dashed);
  EXPECT_EQ(door::phone_form_named("nnn-nnnn"), std::nullopt);
  EXPECT_EQ(door::phone_form_named(""), std::nullopt);
}

// JANE ROE was recorded with 214-555-0134; JOHN DOE opens a second account with her phone typed
// another way.
Files second_account(const std::string& phone) {
  Caller john;
  john.name = "JOHN DOE";
  john.alias = "JD";
  john.phone = phone;
  return node_files(new_user_record(Caller{}), "N", john);
}

TEST(PhoneForm, ASecondAccountTypedAnotherWayIsCaughtWithTheOptionOnly) {
  for (const std::string phone : {"(214)5550134", "214 555 0134", "2145550134"}) {
    SCOPED_TRACE(phone);
    // This caller must match the one second_account builds, since the expected records are made
    // from it.
    Caller john;
    john.name = "JOHN DOE";
    john.alias = "JD";
    john.phone = phone;
    RunOptions at1405;
    at1405.faketime = kAt1405;

    // As written, "214 555 0134" is not the text 214-555-0134 on file, so John passes as a new
    // user and his record is appended after Jane's.
    Node without;
    without.write_files(second_account(phone));
    const RunResult recorded = without.run({"door.cfg"}, at1405);
    EXPECT_EQ(recorded.standard_output, kBannerOutput + new_user_output("JOHN DOE"));
    EXPECT_EQ(without.read_file("numbers.dat"), new_user_record(Caller{}) + new_user_record(john));
    EXPECT_FALSE(without.exists("caught.log"));

    // A fresh node is needed: the first run has already added John to numbers.dat in the other
    // one.
    Node with;
    with.write_files(second_account(phone));
    const RunResult caught = with.run({"--phone-form=nnn-nnn-nnnn", "door.cfg"}, at1405);
    EXPECT_EQ(caught.standard_output, kBannerOutput + caught_output("JOHN DOE"));
    // The log and the notice carry the dashed phone, and a caught caller adds nothing to
    // numbers.dat.
    Caller as_dashed = john;
    as_dashed.phone = "214-555-0134";
    EXPECT_EQ(with.read_file("numbers.dat"), new_user_record(Caller{}));
    EXPECT_EQ(with.read_file("caught.log"), catch_record(as_dashed));
    EXPECT_EQ(with.read_file("NOTICE.TXT"), notice(as_dashed));
    // The sysop's line names the phone as typed, and as it was taken.
    std::string said = caught.standard_error;
    std::erase(said, '\r');
    // The ":1" is the line of the matching record in numbers.dat, here the only one.
    EXPECT_EQ(said, "twincatch: caught: \"JOHN DOE\" a.k.a. \"JD\" with home phone \"" + phone +
                        "\" (as 214-555-0134) on file at " + with.path("numbers.dat") +
                        ":1 \"214-555-0134 JANE ROE of DALLAS, TX at 14:05 on 03-07\"\n");
  }
}

TEST(PhoneForm, ANewUserIsRecordedInTheFormAndAnotherPhoneAsWritten) {
  struct Case {
    std::string phone, recorded;
  } cases[] = {{"+1 (214) 555-0134", "214-555-0134"}, {"214-555-0134 x12", "214-555-0134 x12"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phone);
    Caller typed;
    typed.phone = c.phone;
    Node node;
    // With an empty numbers.dat nobody can match, so what gets recorded depends on the form alone.
    node.write_files(node_files("", "N", typed));
    RunOptions at1405;
    at1405.faketime = kAt1405;
    const RunResult result = node.run({"--phone-form=nnn-nnn-nnnn", "door.cfg"}, at1405);
    EXPECT_EQ(result.standard_output, kBannerOutput + new_user_output("JANE ROE"));
    Caller recorded;
    recorded.phone = c.recorded;
    EXPECT_EQ(node.read_file("numbers.dat"), new_user_record(recorded));
  }
}

// A form the door does not know: nothing runs, and the sysop is told why.
TEST(PhoneForm, AnUnknownFormRunsNothing) {
  // The clock is left alone here, as the run ends before it writes a record with a time.
  Node node;
  const Files files = second_account("(214)5550134");
  node.write_files(files);
  const RunResult result = node.run({"--phone-form=(nnn)nnn-nnnn", "door.cfg"});
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exit_status, 2);
  // Not even the banner appears, so the option is judged before the door's first output.
  EXPECT_EQ(result.standard_output, "");
  std::string said = result.standard_error;
  std::erase(said, '\r');
  EXPECT_EQ(said,
            "twincatch: unknown phone form \"(nnn)nnn-nnnn\"; the one form is nnn-nnn-nnnn\n");
  expect_files(node, files);
}

}  // namespace
}  // namespace twincatch_test
