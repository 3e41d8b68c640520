/*
 * Turns the argument list into a CommandLine in one pass from left to right, and holds the texts
 * for usage and version. The first bad argument, or the first request for help or the version,
 * ends the pass, so whatever follows it is not looked at. The system passed in decides both
 * whether --user is accepted and whether the usage text lists it.
 */
#include "check/command_line.h"

namespace door::check {

CommandLine read_command_line(const std::vector<std::string>& arguments, System system) {
  CommandLine line;
  bool options_ended = false;
  auto refuse = [&line](std::string why) {
    line.asked = Asked::bad;
    line.why = std::move(why);
    return line;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // The test for empty comes before argument[0] is read. An empty argument or a lone "-" counts
    // as a configuration, as does everything after "--", even a second "--".
    if (options_ended || argument.empty() || argument[0] != '-' || argument == "-") {
      line.options.configurations.push_back(argument);
      continue;
    }
    if (argument == "--") {
      options_ended = true;
    } else if (argument == "--help" || argument == "-h") {
      line.asked = Asked::help;
      return line;
    } else if (argument == "--version") {
      line.asked = Asked::version;
      return line;
    } else if (argument == "--drop" || (argument == "--user" && system == System::posix)) {
      // The next argument is taken as the value even if it begins with "-", and a repeated option
      // keeps its last value.
      if (i + 1 == arguments.size()) return refuse(argument + " needs a value");
      (argument == "--user" ? line.user : line.options.drop_file) = arguments[++i];
    } else if (argument.starts_with(kPhoneFormOption)) {
      const std::string form = argument.substr(kPhoneFormOption.size());
      const std::optional<PhoneForm> named = phone_form_named(form);
      if (!named) return refuse("unknown phone form " + form + "; the one form is nnn-nnn-nnnn");
      line.options.phone_form = *named;
    } else if (argument == "--user") {
      // Reached only off POSIX, since the branch for --drop takes --user there.
      return refuse("--user is for POSIX systems: run the check as that user");
    } else {
      return refuse("unknown option " + argument);
    }
  }
  // Can be judged only after the loop, as configurations may follow options; help and version have
  // returned by then and need none.
  if (line.options.configurations.empty()) return refuse("no configuration given");
  return line;
}

std::string usage_text(System system) {
  const bool posix = system == System::posix;
  // Beginning with a std::string makes each + a string concatenation; the choices need their
  // parentheses because + binds tighter than ?:.
  return std::string("usage: twincatch-check ") + (posix ? "[--user NAME] " : "") +
         "[--drop FILE] [--phone-form=FORM] CONFIG...\n"
         "       twincatch-check --help | --version\n"
         "Checks each node's configuration, its drop file, notice file and lockout list, and the\n"
         "numbers.dat and caught.log of the current folder (run it in the folder the door runs "
         "in),\n"
         "and says what the door would do now for the caller in the drop file, without "
         "writing.\n" +
         (posix ? "  --user NAME  judge access as the user the door runs as (run as root)\n" : "") +
         "  --drop FILE  the caller's DOOR.SYS, for a host that writes it only during a call\n"
         "  --phone-form=nnn-nnn-nnnn  the door's option of that name, where the door runs with "
         "it\n"
         "  --help, -h   this text\n"
         "  --version    the version of twincatch-check\n"
         "Exit status: 0 no problem, 1 a problem, 2 a bad command line.\n";
}

// TWINCATCH_VERSION must expand to a string literal, which the compiler joins to the text before
// it.
std::string version_line() { return "twincatch-check " TWINCATCH_VERSION; }

}  // namespace door::check
