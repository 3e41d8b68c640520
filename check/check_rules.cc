/*
 * Works out from text alone what twincatch-check needs to know of phones, line ends, encodings and
 * recipe lines. phone_digits counts only the run that leading_phone cuts off, and ten_digits
 * yields digits that written_in can lay into a form such as phone_form makes. Escaping is done in
 * one place: quoted_list goes through quoted, and quoted through printable. logon_copy_in_line
 * splits a line into words, has matches_name bind the node number's placeholders, then fills them
 * into the copy's path. Nothing is kept between calls, but the views from leading_phone and
 * parts_at_line_feeds point into the caller's line, which must outlive them.
 */
#include "check/check_rules.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include "textio/ascii_case.h"

namespace door::check {

namespace {
constexpr std::size_t npos = std::string_view::npos;
constexpr int kMostPhoneDigits = 18;  // with the leading 1, still below 2^64

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A digit or one of " ()-./+", by byte value: asked of every register line's first bytes.
constexpr std::array<bool, 256> kPhoneCharacters = [] {
  std::array<bool, 256> phone_characters{};
  for (const char c : std::string_view("0123456789 ()-./+")) {
    phone_characters[static_cast<unsigned char>(c)] = true;
  }
  return phone_characters;
}();

// The cast matters where char is signed: a byte of 0x80 or more would otherwise index before the
// table.
bool is_phone_character(char c) { return kPhoneCharacters[static_cast<unsigned char>(c)]; }

std::string digits_of(std::string_view text) {
  std::string digits;
  for (const char c : text) {
    if (is_digit(c)) digits += c;
  }
  return digits;
}
}  // namespace

std::string_view leading_phone(std::string_view line) {
  // Only blanks are trimmed at the end, so "555-0123 - x" gives "555-0123 -". A tab is no phone
  // character and ends the run.
  std::size_t end = 0;
  while (end < line.size() && is_phone_character(line[end])) ++end;
  while (end > 0 && line[end - 1] == ' ') --end;
  return line.substr(0, end);
}

std::optional<std::uint64_t> phone_digits(std::string_view line) {
  // Starting from 1 keeps leading zeros apart: "555-0123" gives 15550123 and "0555-0123" gives
  // 105550123.
  std::uint64_t value = 1;
  int count = 0;
  for (char c : leading_phone(line)) {
    if (!is_digit(c)) continue;
    // Tested before the multiplication, so a 19th digit can never overflow the value.
    if (++count > kMostPhoneDigits) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (count < kFewestPhoneDigits) return std::nullopt;
  return value;
}

std::string printable(std::string_view text) {
  std::string shown;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte >= 127) {
      // Room for the backslash, the x, two hex digits and the closing NUL; the unsigned byte above
      // never needs a third digit.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      shown += escape;
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string quoted(std::string_view text) {
  std::string shown = "\"";
  for (char c : text) {
    // The backslash goes in before the character is escaped, so the one that begins a \xNN is not
    // doubled: a line feed shows as \x0A, a backslash in the text as \\.
    if (c == '"' || c == '\\') shown += '\\';
    shown += printable(std::string_view(&c, 1));
  }
  return shown + '"';
}

std::string line_end_problem(long lines, long line_feeds) {
  if (line_feeds == 0) return "";
  // Every line the reader gave but the last ended at a CR.
  if (lines <= 1) return "its lines end with LF alone, which the door reads as one single line";
  return "it mixes line ends: " + std::to_string(line_feeds) +
         (line_feeds == 1 ? " line ends" : " lines end") +
         " with LF alone, which the door joins to the line after it";
}

std::string phone_form(std::string_view phone) {
  std::string form(phone);
  for (char& c : form) {
    if (is_digit(c)) c = 'n';
  }
  return form;
}

std::optional<std::string> ten_digits(std::string_view phone) {
  std::string digits = digits_of(phone);
  // Only an eleventh digit in front is dropped: "1-555-010-0199" gives "5550100199", while ten
  // digits that begin with 1 stay whole.
  if (digits.size() == 11 && digits[0] == '1') digits.erase(0, 1);
  if (digits.size() != 10) return std::nullopt;
  return digits;
}

std::string written_in(std::string_view form, std::string_view digits) {
  const auto wanted = static_cast<std::size_t>(std::count(form.begin(), form.end(), 'n'));
  std::string given(digits);
  // With form "n-nnn-nnn-nnnn" and digits "5550100199", eleven places meet ten digits, so a 1 goes
  // first and the result is "1-555-010-0199".
  if (wanted == given.size() + 1) given.insert(0, "1");
  std::string phone;
  std::size_t next = 0;
  // Should the digits run out, the remaining 'n's stay as they are; digits beyond the last 'n' are
  // dropped.
  for (const char c : form) phone += c == 'n' && next < given.size() ? given[next++] : c;
  return phone;
}

std::string_view encoding_of(std::string_view first_line) {
  if (first_line.starts_with("\xEF\xBB\xBF")) return "UTF-8 with a byte-order mark";
  if (first_line.starts_with("\xFF\xFE") || first_line.starts_with("\xFE\xFF")) return "UTF-16";
  return "";
}

std::string quoted_list(const std::vector<std::string>& texts) {
  std::string list;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) list += i + 1 == texts.size() ? " and " : ", ";
    list += quoted(texts[i]);
  }
  return list;
}

std::vector<std::string_view> parts_at_line_feeds(std::string_view line) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start < line.size()) {
    const std::size_t end = line.find('\n', start);
    if (end == npos) {
      parts.push_back(line.substr(start));
      return parts;
    }
    parts.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  // Reached with no parts only for an empty line, which still counts as one empty part. "a\nb\n"
  // gives "a" and "b", and "a\n\nb" keeps its empty middle part.
  if (parts.empty()) parts.push_back(line);
  return parts;
}

namespace {

// The length of the node number's placeholder at the start of `text`, or 0.
std::size_t placeholder_length(std::string_view text) {
  // Zero is left out, so %0 and $0 are compared as plain text.
  const auto digit = [](char c) { return c >= '1' && c <= '9'; };
  if (text.size() >= 2 && text[0] == '%' && (text[1] == '#' || digit(text[1]))) return 2;
  if (text.size() >= 2 && text[0] == '$' && digit(text[1])) return 2;
  if (text.size() >= 4 && text.starts_with("${") && digit(text[2]) && text[3] == '}') return 4;
  return 0;
}

std::string_view last_name(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == npos ? path : path.substr(slash + 1);
}

// Whether `name` is `pattern` with digits in place of each placeholder (one placeholder always
// the same digits), in any letter case; `bound` gets each placeholder's digits.
bool matches_name(std::string_view pattern, std::string_view name,
                  std::map<std::string, std::string>& bound) {
  std::size_t at = 0;
  for (std::size_t p = 0; p < pattern.size();) {
    if (const std::size_t length = placeholder_length(pattern.substr(p))) {
      // Takes the whole run of digits and never gives one back; at least one is needed.
      std::size_t end = at;
      while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
      if (end == at) return false;
      const std::string key(pattern.substr(p, length));
      const std::string digits(name.substr(at, end - at));
      // emplace leaves an earlier binding in place, so a repeated placeholder is compared with its
      // first digits. Keys are the placeholder as spelled: %1 and $1 are bound separately.
      if (!bound.emplace(key, digits).second && bound[key] != digits) return false;
      at = end;
      p += length;
      continue;
    }
    if (at >= name.size() || textio::ascii_upper(name[at]) != textio::ascii_upper(pattern[p])) {
      return false;
    }
    ++at;
    ++p;
  }
  // Text left over in the name is a mismatch: the pattern must cover all of it.
  return at == name.size();
}

}  // namespace

std::optional<std::string> logon_copy_in_line(std::string_view line,
                                              std::string_view configuration) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == npos || line[first] == '#' || line[first] == ';' ||
      line.substr(first).starts_with("//") ||
      textio::same_but_ascii_case(line.substr(first, 4), "rem ")) {
    return std::nullopt;
  }
  // The words, their quotes taken off.
  std::vector<std::string> words;
  for (std::size_t at = first; at < line.size();) {
    const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
    std::string word;
    for (const char c : line.substr(at, end - at)) {
      if (c != '"' && c != '\'') word += c;
    }
    if (!word.empty()) words.push_back(word);
    at = line.find_first_not_of(" \t", end);
    if (at == npos) break;
  }
  constexpr std::string_view kLogon = "twincatch-logon";
  // Matched by its ending, so a path before the program's name does not matter.
  const auto logon = std::find_if(words.begin(), words.end(),
                                  [&](const std::string& word) { return word.ends_with(kLogon); });
  if (logon == words.end()) return std::nullopt;
  // FROM TO CONFIG: what follows, up to a redirection or the command's end, but the options.
  std::vector<std::string> files;
  for (auto word = logon + 1; word != words.end(); ++word) {
    // Digits before the sign are skipped so that "2>err.log" ends the command just as ">err.log"
    // does.
    const std::size_t digits = word->find_first_not_of("0123456789");
    if (digits != npos && std::string_view("<>|;&").find((*word)[digits]) != npos) break;
    // Options and words holding a shell's ":+" expansion are passed over, so they do not count
    // among the three files.
    if (word->starts_with("-") || word->find(":+") != npos) continue;
    files.push_back(*word);
  }
  if (files.size() != 3) return std::nullopt;
  std::map<std::string, std::string> bound;
  // For CONFIG "node%#.cfg" and configuration "NODE2.CFG" this binds %# to 2, and TO
  // "/node%#/DOOR.SYS" then becomes "/node2/DOOR.SYS" below.
  if (!matches_name(last_name(files[2]), last_name(configuration), bound)) return std::nullopt;
  std::string copy;
  for (std::size_t p = 0; p < files[1].size();) {
    if (const std::size_t length = placeholder_length(std::string_view(files[1]).substr(p))) {
      const auto digits = bound.find(files[1].substr(p, length));
      if (digits == bound.end()) return std::nullopt;  // a number this line does not give
      copy += digits->second;
      p += length;
    } else {
      copy += files[1][p++];
    }
  }
  return copy;
}

}  // namespace door::check
