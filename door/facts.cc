/*
 * Compares the whole flag, so "Yes" or an empty entry leaves lockout off.
 */
#include "door/facts.h"

#include "textio/text_ops.h"

namespace door {

bool lockout_flag_on(std::string_view flag) {
  return textio::text_equal(flag, "Y") || textio::text_equal(flag, "y");
}

}  // namespace door
