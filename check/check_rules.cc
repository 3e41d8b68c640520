#include "check/check_rules.h"

#include <cstdio>

namespace door::check {

namespace {
constexpr std::string_view kPhoneMarks = " ()-./+";
constexpr std::size_t npos = std::string_view::npos;
constexpr int kMostPhoneDigits = 18;  // with the leading 1, still below 2^64

bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::string_view leading_phone(std::string_view line) {
  std::size_t end = 0;
  while (end < line.size() && (is_digit(line[end]) || kPhoneMarks.find(line[end]) != npos)) ++end;
  while (end > 0 && line[end - 1] == ' ') --end;
  return line.substr(0, end);
}

std::optional<std::uint64_t> phone_digits(std::string_view line) {
  std::uint64_t value = 1;
  int count = 0;
  for (char c : leading_phone(line)) {
    if (!is_digit(c)) continue;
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
  if (parts.empty()) parts.push_back(line);
  return parts;
}

}  // namespace door::check
