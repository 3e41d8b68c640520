/*
 * Builds the text of the commands and instructions that findings give the sysop; nothing here runs
 * a command or opens a file. Each function that differs by system chooses its branch through
 * kWindows at compile time: Notepad or cmd.exe wording on one side, a POSIX shell line on the
 * other. Paths that go into a command pass through shell_word first. The sed commands with a guard
 * also need file text or phone forms as patterns, which sed_literal and form_pattern make. No
 * state is kept between calls, so the functions may be called in any order.
 */
#include "check/advice.h"

#include <algorithm>
#include <vector>

#include "textio/reader.h"

namespace door::check {

namespace {
// The functions below are not templates, so the branch that `if constexpr` does not take must
// still compile on both systems.
constexpr bool kWindows = kSystem == System::windows;
// Written with its comma for a reader. The assertion stops the build when the reader's limit
// changes and this text no longer agrees with it.
constexpr std::string_view kMaxCollectedShown = "32,767";
static_assert(textio::kMaxCollected == 32767, "kMaxCollectedShown is the reader's limit");

bool plain_word(std::string_view text) {
  // An empty text counts as not plain, so shell_word quotes it and it still stands as an argument;
  // bare, it would vanish from the command line.
  if (text.empty()) return false;
  for (const char c : text) {
    // The ranges are ASCII only, so a space, a quote, a `$` or a byte above 127 sends the whole
    // word to the quoting in shell_word.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '\\' || c == '.' || c == '_' || c == '-' || c == ':';
    if (!plain) return false;
  }
  return true;
}
}  // namespace

std::string shell_word(std::string_view path) {
  if (plain_word(path)) return std::string(path);
  if constexpr (kWindows) return "\"" + std::string(path) + "\"";
  std::string word = "'";
  for (const char c : path) {
    // Nothing is special inside single quotes but the quote itself, which cannot be escaped there.
    // The word is closed, an escaped quote is added and the word is opened again: it's me becomes
    // 'it'\''s me'.
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

// Both commands leave existing content alone: `>>` opens for appending and `type nul` gives it no
// bytes, while `touch` only changes the times of a file that is there.
std::string create_empty_file(std::string_view name) {
  if constexpr (kWindows) return "type nul >> " + shell_word(name);
  return "touch " + shell_word(name);
}

std::string make_writable(std::string_view path) {
  if constexpr (kWindows) return "attrib -r " + shell_word(path);
  return "chmod u+w " + shell_word(path);
}

std::string give_to_user(std::string_view path, std::string_view user) {
  if constexpr (kWindows) {
    // Adds the modify right for the user and leaves the file's owner as it is, unlike the chown
    // below.
    return "icacls " + shell_word(path) + " /grant " + shell_word(user) + ":M";
  }
  // Its mode may still keep its owner from writing it.
  return "chown " + shell_word(user) + " " + shell_word(path) + " && " + make_writable(path) +
         ", as root";
}

// Only whether `owner` is set decides between the two commands; the owner's name does not appear
// in the text.
std::optional<std::string> make_folder_writable(std::string_view folder,
                                                const std::optional<std::string>& owner,
                                                std::string_view user) {
  if constexpr (kWindows) return std::nullopt;
  if (owner) return give_to_user(folder, user);
  return make_writable(folder);
}

std::string append_and_remove(std::string_view from, std::string_view to) {
  if constexpr (kWindows) {
    // `&&` keeps `from` when it could not be appended: the deletion runs only after a copy that
    // succeeded. The POSIX command below chains its `rm` the same way.
    return "type " + shell_word(from) + " >> " + shell_word(to) + " && del " + shell_word(from);
  }
  // Appended as it is, the first line would be joined to a last line without its line end, or
  // lie after a byte 26 that ends the file: the last line is ended with CR LF first (a line of
  // byte 26s alone goes), and sed on an empty file appends nothing, so cat does it there.
  const std::string target = shell_word(to);
  // `r` takes the rest of its script piece as the file name, so it needs an `-e` of its own. It
  // also has to come before the second piece, because `d` ends the work on that line and a later
  // `r` would not run. A last line "ABC" followed by a byte 26 turns into "ABC" CR LF, and then
  // the lines of `from` follow. `[ -s ]` is true once the target holds anything, so `cat` runs
  // only for a target that is still empty.
  return "sed -i -e '$r " + shell_word(from) + "' -e '${/^\\x1A*$/d;s/\\x1A*$//;s/\\r*$/\\r/}' " +
         target + " && { [ -s " + target + " ] || cat " + shell_word(from) + " > " + target +
         "; } && rm " + shell_word(from);
}

// Byte 26s that end the last line: harmless where they stand, but once that line is ended by a CR
// they would have a byte after them, and the door appends after no such byte 26.
constexpr std::string_view kDropLastEndMarks = "-e '$s/\\x1A*$//' ";

std::string mend_register_line_ends(std::string_view path) {
  if constexpr (kWindows) {
    return "open it in Notepad, end each line where an editor shows it, delete empty lines, and "
           "save it with the ANSI encoding";
  }
  // The order matters: the second expression leaves exactly one CR at the end of each line, so
  // "ABC" CR CR becomes "ABC" CR, and an empty line, with or without CRs, becomes a lone CR. The
  // third then finds all of those with one pattern.
  return "sed -i " + std::string(kDropLastEndMarks) + "-e 's/\\r*$/\\r/' -e '/^\\r$/d' " +
         shell_word(path);
}

std::string mend_register_long_lines(std::string_view path) {
  const std::string limit = std::to_string(textio::kMaxCollected);
  if constexpr (kWindows) {
    return "open it in Notepad, end each line where an editor shows it, delete empty lines and "
           "any line of " +
           std::string(kMaxCollectedShown) +
           " characters or more, and save it with the ANSI encoding";
  }
  // The lines are mended before they are measured, so one that was long only through its CRs
  // stays. The count covers the characters before the first CR: 32,766 of them stay, 32,767 are
  // deleted.
  return "sed -i " + std::string(kDropLastEndMarks) +
         "-e 's/\\r*$/\\r/' -e '/^\\r$/d' -e '/^[^\\r]\\{" + limit + "\\}/d' " + shell_word(path);
}

std::string remove_end_marks(std::string_view path) {
  if constexpr (kWindows) {
    return "open it in Notepad, delete the character shown at that line, and save it with the "
           "ANSI encoding";
  }
  return "sed -i 's/\\x1A//g' " + shell_word(path);
}

namespace {
// `text` as a literal of a basic regular expression inside a shell's single quotes; empty when
// it holds a byte no such literal carries.
std::string sed_literal(std::string_view text) {
  std::string literal;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // One such byte gives up the whole literal. The callers read an empty result as no guard at
    // all, and so does an empty `text`.
    if (byte < 0x20 || byte >= 0x7F) return "";
    // The slash is escaped because it ends the pattern in the callers' `/.../`; the others are
    // operators in a basic regular expression. "a.b/c" becomes "a\.b\/c".
    if (c == '\\' || c == '/' || c == '.' || c == '*' || c == '[') literal += '\\';
    if (c == '\'') {
      literal += "'\\''";
    } else {
      literal += c;
    }
  }
  return literal;
}
}  // namespace

std::string delete_line(std::uint64_t line, std::string_view path, std::string_view starting,
                        bool whole) {
  const std::string number = std::to_string(line);
  if constexpr (kWindows) return "open it in Notepad and delete line " + number;
  const std::string literal = sed_literal(starting);
  // Without a literal the number alone picks the line, and its text is not compared.
  if (literal.empty()) return "sed -i " + number + "d " + shell_word(path);
  return "sed -i '" + number + "{/^" + literal + (whole ? "\\r*$" : "") + "/d}' " +
         shell_word(path);
}

std::string delete_lines(std::uint64_t first, std::uint64_t last, std::string_view path,
                         std::string_view starting) {
  const std::string lines = std::to_string(first) + "," + std::to_string(last);
  if constexpr (kWindows) {
    return "open it in Notepad and delete lines " + std::to_string(first) + " to " +
           std::to_string(last);
  }
  const std::string literal = sed_literal(starting);
  if (literal.empty()) return "sed -i " + lines + "d " + shell_word(path);
  // sed numbers lines as it reads them, so deletions within the range do not shift the lines still
  // to come in the same run.
  return "sed -i '" + lines + "{/^" + literal + "/d}' " + shell_word(path);
}

namespace {
// A form's digits as groups of an extended regular expression, its other characters as
// literals; a leading 1 of eleven digits stays out of the groups. `groups` gets their sizes.
std::string form_pattern(std::string_view form, std::vector<std::size_t>& groups) {
  const auto digits = static_cast<std::size_t>(std::count(form.begin(), form.end(), 'n'));
  // Eleven digits are taken as a long-distance 1 and ten more. The 1 becomes a literal, so the
  // groups hold just the ten digits.
  bool skip_one = digits == 11;
  std::string pattern;
  for (std::size_t i = 0; i < form.size();) {
    if (form[i] != 'n') {
      // The caller places the pattern both between slashes and between `#` signs, so these two are
      // escaped along with the operators of extended expressions.
      if (std::string_view(".()+/[]\\*?^$|{}#").find(form[i]) != std::string_view::npos) {
        pattern += '\\';
      }
      pattern += form[i++];
      continue;
    }
    std::size_t run = 0;
    while (i + run < form.size() && form[i + run] == 'n') ++run;
    i += run;
    if (skip_one) {
      pattern += '1';
      skip_one = false;
      // A 1 standing alone, as in n-nnn-nnn-nnnn, uses up its run; going on would add a group of
      // zero digits.
      if (--run == 0) continue;
    }
    groups.push_back(run);
    pattern += "([0-9]{" + std::to_string(run) + "})";
  }
  return pattern;
}
}  // namespace

std::string rewrite_phone_form(std::string_view path, std::string_view from, std::string_view to) {
  if constexpr (kWindows) {
    return "open it in Notepad, write the phone at the start of each of those lines as " +
           std::string(to) + ", and save it with the ANSI encoding";
  }
  std::vector<std::size_t> from_groups;
  const std::string source = form_pattern(from, from_groups);
  // First the digits alone, then those ten digits in the target's groups.
  std::string bare;
  // Two steps are needed because the forms may split the digits differently. "(214)555-0199" is
  // first reduced to 2145550199 by `\1\2\3`, then cut again by the sizes in `to_groups` into
  // 214-555-0199.
  for (std::size_t g = 1; g <= from_groups.size(); ++g) bare += "\\" + std::to_string(g);
  std::vector<std::size_t> to_groups;
  // Called only for the group sizes; the pattern it returns is not needed.
  form_pattern(to, to_groups);
  std::string digits_pattern;
  for (const std::size_t run : to_groups) digits_pattern += "([0-9]{" + std::to_string(run) + "})";
  std::string target;
  std::size_t group = 0;
  for (std::size_t i = 0; i < to.size();) {
    if (to[i] != 'n') {
      // In a sed replacement `&` means the whole match, `#` ends it and a backslash starts an
      // escape, so each gets a backslash to stand for itself.
      target += to[i] == '&' || to[i] == '#' || to[i] == '\\' ? std::string("\\") + to[i]
                                                              : std::string(1, to[i]);
      ++i;
      continue;
    }
    while (i < to.size() && to[i] == 'n') ++i;
    target += "\\" + std::to_string(++group);
  }
  // `([^0-9]|$)` passes over a line whose digits run on after the phone, where the match would be
  // only the start of a longer number.
  return "sed -i -E '/^" + source + "([^0-9]|$)/{s#^" + source + "#" + bare + "#;s#^" +
         digits_pattern + "#" + target + "#}' " + shell_word(path);
}

std::string delete_phone_line(std::uint64_t line, std::string_view path, std::string_view digits) {
  const std::string number = std::to_string(line);
  if constexpr (kWindows) return "open it in Notepad and delete line " + number;
  std::string guard = "^[^0-9]*\\(1[^0-9]*\\)\\{0,1\\}";  // a long-distance 1 may come first
  // Anything but a digit may stand between two digits, so 2145550199 finds "(214) 555-0199" as
  // well as "1-214-555-0199".
  for (const char digit : digits) guard += std::string(1, digit) + "[^0-9]*";
  // Seven is the length of the `[^0-9]*` added after the last digit, so `digits` must hold at
  // least one.
  guard.resize(guard.size() - 7);  // nothing asked of what follows the last digit
  return "sed -i '" + number + "{/" + guard + "/d}' " + shell_word(path);
}

std::string end_lines_with_line_feeds(std::string_view path) {
  if constexpr (kWindows) {
    return "open it in Notepad and save it with Windows (CR LF) line ends and the ANSI encoding";
  }
  // `-0777` reads the whole file as one string, so the tests on either side of a CR can see an LF
  // next to it. "A" CR "B" CR LF becomes "A" CR LF "B" CR LF: the second CR already has its LF.
  return "perl -0777 -pi -e 's/(?<!\\n)\\r(?!\\n)/\\r\\n/g' " + shell_word(path);
}

std::string end_last_line(std::string_view path) {
  if constexpr (kWindows) {
    return "open it in Notepad, press Enter at the end of its last line, and save it with the "
           "ANSI encoding";
  }
  return "end its last line with CR LF (printf '\\r\\n' >> " + shell_word(path) + ")";
}

std::string convert_line_ends(std::string_view path) {
  if constexpr (kWindows) {
    return "open it in Notepad and save it with Windows (CR LF) line ends and the ANSI encoding";
  }
  return "convert it to CR LF line ends (unix2dos " + shell_word(path) + ")";
}

std::string save_as_plain_text(std::string_view path, bool utf16) {
  if constexpr (kWindows) {
    return "open it in Notepad and save it again with Save As, Encoding ANSI";
  }
  const std::string file = shell_word(path);
  if (utf16) {
    // The output goes to a second file because the shell would empty `file` before iconv read it.
    // `mv` runs only if the conversion succeeded, so a character that CP437 lacks leaves the
    // original in place.
    return "convert it to plain text (iconv -f UTF-16 -t CP437 " + file + " > " + file +
           ".new && mv " + file + ".new " + file + ")";
  }
  return "take the byte-order mark off (sed -i '1s/^\\xEF\\xBB\\xBF//' " + file + ")";
}

// The texts of this file offer twincatch-logon only on POSIX systems; on Windows they point to the
// host's own set-up instead.
std::string drop_file_line_ends_advice() {
  if constexpr (kWindows) {
    return "have the host write DOOR.SYS with CR LF line ends (the host recipes in README.txt say "
           "how)";
  }
  return "have the host write DOOR.SYS with CR LF line ends, or start the door through "
         "twincatch-logon, which converts it";
}

std::string phone_format_advice() {
  return "Synchronet: the phone question on in SCFG, System, New User Prompts, and the format "
         "in SCFG, System, Advanced Options, Phone Number Format, which holds for callers who say "
         "they call from North America; WWIV writes it so for callers in the US";
}

std::string phone_form_advice() {
  if constexpr (kWindows) {
    return "if the door does not run so yet, run it with --phone-form=nnn-nnn-nnnn before the "
           "configuration (in logon.bat: twincatch.exe --phone-form=nnn-nnn-nnnn node1.cfg) and "
           "check with the same option; records already in numbers.dat keep the form they have";
  }
  return "if the door does not run so yet, run it with --phone-form=nnn-nnn-nnnn before the "
         "configuration (twincatch --phone-form=nnn-nnn-nnnn CONFIG, or twincatch-logon "
         "--phone-form=nnn-nnn-nnnn FROM TO CONFIG) and check with the same option; records "
         "already in numbers.dat keep the form they have";
}

std::string new_user_event_advice() {
  const std::string events =
      "Synchronet: event = EVENT_NEWUSER; WWIV: NEWUSER_CMD; Mystic: its new-user path; the host "
      "recipes say how";
  if constexpr (kWindows) return events;
  return events + "; a host without one: twincatch-logon --first-call-only";
}

}  // namespace door::check
