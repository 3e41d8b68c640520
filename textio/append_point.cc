#include "textio/append_point.h"

#include <string>

#include "textio/control_codes.h"
#include "textio/memory_source.h"
#include "textio/reader.h"

namespace textio {
namespace {

// What may go before the new data, shortest first: a CR right after an LF does not end a line,
// so after one the line end needs a second CR.
constexpr std::string_view kLineEnds[] = {"", "\r\n", "\r\r\n"};

// Whether a line written after `before` and `line_end` reads back as a line of its own.
bool reads_as_own_line(std::string_view before, std::string_view line_end) {
  constexpr std::string_view kProbe = "\x01\r";
  std::string bytes(before);
  bytes += line_end;
  bytes += kProbe;
  MemorySource source(bytes);
  char buffer[kAppendTailLength + 8];
  Reader reader(source, buffer, sizeof buffer, false);
  std::string line;
  while (!reader.at_end()) reader.read_line(line);
  return line == kProbe.substr(0, 1);
}
}  // namespace

AppendPlan plan_append(std::uint64_t size, std::string_view tail) {
  if (size == 0) return {};
  const std::size_t searched = static_cast<std::size_t>(
      tail.size() < kAppendSearchLength ? tail.size() : kAppendSearchLength);
  const std::size_t search_start = tail.size() - searched;
  std::size_t point = tail.find(kEndOfData, search_start);
  if (point == std::string_view::npos) point = tail.size();

  AppendPlan plan;
  plan.offset = size - (tail.size() - point);
  // Joined to a last line without its line end, the new line would be lost to every reader.
  if (plan.offset != 0) {
    const std::string_view before = tail.substr(0, point);
    for (std::string_view line_end : kLineEnds) {
      if (reads_as_own_line(before, line_end)) {
        plan.line_end = line_end;
        break;
      }
    }
  }
  return plan;
}

}  // namespace textio
