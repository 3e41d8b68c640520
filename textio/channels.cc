#include "textio/channels.h"

#include "textio/failure.h"

namespace textio {
void open_channel(std::string_view, int, Mode, bool) { fail(kBadFileNameOrNumber); }
void close_channel(int) {}
void close_all_channels() {}
bool at_end_of_data(int) { fail(kBadFileNameOrNumber); }
void write_text(int, std::string_view) { fail(kBadFileNameOrNumber); }
void write_text_and_end_line(int, std::string_view) { fail(kBadFileNameOrNumber); }
void pad_to_column(int, int) { fail(kBadFileNameOrNumber); }
std::string read_line(int) { fail(kBadFileNameOrNumber); }
std::string read_field(int) { fail(kBadFileNameOrNumber); }
}  // namespace textio
