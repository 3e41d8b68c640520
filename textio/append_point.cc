#include "textio/append_point.h"

namespace textio {
namespace {
constexpr char kEndOfData = 26;
constexpr char kCarriageReturn = 13;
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
  const std::string_view before = tail.substr(0, point);
  const bool ends_line = before.ends_with(kCarriageReturn) || before.ends_with("\r\n");
  plan.line_end_first = plan.offset != 0 && !ends_line;
  return plan;
}

}  // namespace textio
