#include "textio/console.h"

#include <unistd.h>

namespace textio {
void console_start() {}
void clear_screen() {}
void set_colour(int) {}
void write_item(std::string_view item) { (void)!::write(1, item.data(), item.size()); }
void write_item_and_end_line(std::string_view item) {
  write_item(item);
  end_line();
}
void end_line() { (void)!::write(1, "\r\n", 2); }
bool standard_input_redirected() { return true; }
bool standard_output_redirected() { return true; }
}  // namespace textio
