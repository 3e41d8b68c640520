#include "check/register_pass.h"

#include <cstring>
#include <optional>

#include "check/check_index.h"
#include "check/check_rules.h"
#include "check/file_lines.h"
#include "door/facts.h"

namespace door::check {

namespace {
constexpr std::string_view kUnix2dos = "convert it to CR LF line ends (unix2dos ";

// How many of those parts there are, without making them: the register pass's count.
std::size_t count_of_parts(std::string_view line, long feeds) {
  const bool last_ended = !line.empty() && line.back() == '\n';
  return std::max<std::size_t>(1, static_cast<std::size_t>(feeds) + (last_ended ? 0 : 1));
}

}  // namespace

void check_register_lines(Report& report, std::map<std::string, std::string>& first_lines) {
  (void)first_lines;
  FirstLineIndex<RegisterKey> keys;
  FirstLineIndex<DigitsKey> phones;
  std::uint64_t at = 1;
  // Counted first, so that the indexes are made once at their size: half the memory that
  // doubling needs at its last step. A line the reader refuses ends the count there.
  std::size_t lines = 0;
  try {
    each_line(kRegisterName, at, [&lines](std::string_view, long) { ++lines; });
  } catch (const textio::Failure&) {
  }
  keys.reserve(lines);
  phones.reserve(lines);
  const std::string name(kRegisterName);
  auto where = [&name](std::uint64_t line) { return name + ":" + std::to_string(line); };
  try {
    each_line(kRegisterName, at, [&](std::string_view line, long feeds) {
      const std::uint32_t number = at > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(at);
      const std::size_t parts = count_of_parts(line, feeds);
      if (parts > 1) {
        const std::uint64_t last = at + parts - 1;
        const std::string never = last == at + 1 ? "line " + std::to_string(last) + " never catches"
                                                 : "lines " + std::to_string(at + 1) + " to " +
                                                       std::to_string(last) + " never catch";
        report.add_line(where(at),
                        "lines " + std::to_string(at) + " to " + std::to_string(last) +
                            " are joined by line ends of LF alone: the door reads them as one line "
                            "and compares only its first 12 characters, so " +
                            never,
                        std::string(kUnix2dos) + name + ")");
      }
      const std::string_view key = line.substr(0, kKeyLength);
      if (line.size() < kKeyLength && parts == 1) {
        report.add_line(
            where(at),
            line.empty() ? std::string("the line is empty: it catches only a caller whose "
                                       "home phone is empty")
                         : "the line is shorter than the 12-character key: it catches "
                           "only a home phone of exactly " +
                               quoted(line),
            "write the phone as the host records it (nnn-nnn-nnnn), or remove the line");
      }
      RegisterKey register_key{};
      std::memcpy(register_key.data(), key.data(), key.size());
      if (const std::uint32_t first = keys.first_line(register_key, number)) {
        report.add_line(where(at),
                        "the same first 12 characters " + quoted(key) + " as line " +
                            std::to_string(first) + ": only line " + std::to_string(first) +
                            " ever catches",
                        "remove this line if it was added by hand");
        return;
      }
      const std::optional<std::uint64_t> digits = phone_digits(line);
      if (!digits) return;
      const std::string_view phone = leading_phone(line);
      if (const std::optional<std::string_view> reason = placeholder_reason(phone)) {
        report.add_line(where(at),
                        "the phone " + quoted(phone) + " looks like a placeholder (it " +
                            std::string(*reason) +
                            "): every caller whose host gives this phone is caught",
                        "have the host record each caller's own phone, then remove the line");
      }
      const DigitsKey digits_key = {static_cast<std::uint32_t>(*digits),
                                    static_cast<std::uint32_t>(*digits >> 32)};
      if (const std::uint32_t first = phones.first_line(digits_key, number)) {
        report.add_line(where(at),
                        "the phone " + quoted(phone) + " has the digits of line " +
                            std::to_string(first) +
                            " written another way: the door compares text, so a caller whose host "
                            "writes one form is not caught by the other",
                        "if they are one phone, keep it in the form the host records", true);
      }
    });
  } catch (const textio::Failure& failure) {
    report.add_line(where(at),
                    "reading the register here, " + stops_with(failure.number) + " on every run",
                    action_for_failure(failure.number));
  }
}

}  // namespace door::check
