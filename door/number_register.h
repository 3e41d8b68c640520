#pragma once
// NUMBERS.DAT, the register of home phones already seen: one line per new user, matched on
// the first 12 characters of each line.

#include <cstdint>
#include <string>
#include <string_view>

#include "door/drop_file.h"
#include "door/stamps.h"
#include "textio/run.h"

namespace door {

// Where the register holds a phone: the line that catches it, for the sysop's log line.
struct RegisterMatch {
  bool found = false;
  std::uint64_t line_number = 0;  // from 1, as the door reads lines (each ends at a CR)
  std::string record;             // that line
  std::string host_path;          // where the register is on the host
};

// Reads the register from the top and stops at the first line whose first 12 characters equal
// `home_phone` exactly. The register is closed again when this returns; when no line matched,
// it stays held against other nodes until record_new_user has added the record.
RegisterMatch register_holds(textio::Run& run, std::string_view home_phone);

// Tells the sysop and appends the new-user record.
void record_new_user(textio::Run& run, const Caller& caller, const Stamps& stamps);

// The new-user record, "<phone> <name> of <city> at hh:mm on mm-dd", on an appending channel
// open on the register: the door's own record, and those twincatch-import adds for a board's
// accounts.
void write_new_user_record(textio::Run& run, int channel, const Caller& caller,
                           const Stamps& stamps);

}  // namespace door
