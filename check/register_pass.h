#pragma once
// The register's lines, in one read of numbers.dat with the door's reader: every finding about
// a line, and the first line of the keys another pass asks about.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "check/report.h"

namespace door::check {

struct RegisterLine {
  std::uint64_t number = 0;  // the editor's line number; 0 when no line holds the key
  std::string text;          // the line as the door reads it
  // The first line that begins with the key once the findings are followed (a byte-order mark
  // taken off, the lines in another form than the host's written in its form, lines joined by
  // LFs ended): this line or an earlier one.
  std::uint64_t rewritten_number = 0;
  std::string rewritten_text;
};

// Looked up by a line's first characters without a copy of them.
using FirstLines = std::map<std::string, RegisterLine, std::less<>>;

// Another spelling of the register beside it: the finding that puts its lines after the
// register's, and where it lies.
struct JoinAfter {
  Finding finding;
  std::string other_path;  // host path
};

// How the host writes phones, as a drop file shows it: the form records must be in to catch.
struct HostForm {
  std::string form = "nnn-nnn-nnnn";
  std::string seen_in;  // where the form was read ("door.cfg: DOOR.SYS:12"); empty: none was
};

// `first_lines` comes with the keys (home phones) whose first line is wanted, and goes back with
// the first line whose first 12 characters equal each, as the door's scan finds it.
// `file`: the register's name as it lies in the folder (NUMBERS.DAT where an old board left it),
// which the commands of the findings act on.
// `host_path`: where it lies, for a look at its first bytes as they are on disk. `join`: the
// finding that puts another spelling's lines after this one's (whose records in another form
// than the host's its rewrite then takes too), said once the commands that
// number this one's lines have been, and before those that rewrite every line.
void check_register_lines(textio::Run& run, Report& report, FirstLines& first_lines,
                          const HostForm& host, const std::string& file,
                          const std::string& host_path, const std::optional<JoinAfter>& join);

}  // namespace door::check
