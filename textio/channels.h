#pragma once
// Text-file channels: numbered connections (1 to 255) between the door and one text file each.
// Every operation that cannot do its job raises its failure (textio/failure.h) and does not
// return. Texts are bytes; nothing is translated.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textio/failure.h"
#include "textio/run.h"

namespace textio {

enum class Mode { reading, writing, appending };

// Opens, in `run`, `name` (a DOS-style name, resolved on the host's file system seen as drive C:)
// on `channel`. `role` is what the file is to the run ("the register"): every failure raised on the
// channel carries it with the name and the host path (textio/failure_context.h). `shared` asks for
// the deny-none open that only the configuration file uses.
void open_channel(Run& run, std::string_view name, int channel, Mode mode,
                  std::string_view role = {}, bool shared = false);

// The context of an open channel's file, for a warning about it (textio::warn) that may come
// after the channel is closed. Fails with 52 for a channel that is not open.
FailureContext channel_context(Run& run, int channel);

// Opens `name` for reading as open_channel does, and keeps every other program out of the file
// from then on, so that what is read stays so until a record that depends on it is added (the
// register: no other node's scan may pass between this scan and its new-user record). Closing
// the channel keeps the hold; an appending channel then opened on the same file takes it over
// and lets the file go at its close; let_go_of_held_file() or the end of the run lets go of a
// hold that no appending channel took. A file that cannot be opened for writing (read-only,
// on a read-only medium) is opened for reading only, and held as any reading channel is: no
// record can be added to it anyway.
void open_channel_held(Run& run, std::string_view name, int channel, std::string_view role = {});
void let_go_of_held_file(Run& run);

// Writes what is buffered and closes; a channel that is not open is left alone.
void close_channel(Run& run, int channel);

// Closes every channel still open, buffered text written (the end of every run). Never fails:
// a failure while closing is dropped, since the run is already ending.
void close_all_channels(Run& run);

// End-of-file test of a reading channel: true at the physical end or at a byte 26.
bool at_end_of_data(Run& run, int channel);

void write_text(Run& run, int channel, std::string_view text);
void write_text_and_end_line(Run& run, int channel, std::string_view text);  // text, then CR LF
void pad_to_column(Run& run, int channel, int column);

// The line and field reads of a reading channel (textio/reader.h has the rules).
std::string read_line(Run& run, int channel);
// As read_line, without a copy where the line lies whole in the channel's buffer: the result is
// valid until the next operation on the channel, and may point into `scratch`.
std::string_view read_line_view(Run& run, int channel, std::string& scratch);
std::string read_field(Run& run, int channel);
// Passes over the next lines of a reading channel that cannot begin with `key`, as far as its
// buffer shows them whole (Reader::skip_lines_without); how many it passed over (0: it did not
// move). The scan asks the end-of-file test again after it, as before any line.
std::size_t skip_lines_without(Run& run, int channel, std::string_view key);

}  // namespace textio
