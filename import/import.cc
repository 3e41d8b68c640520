/*
 * Turns another host's user base into records of the door's register, and by default only shows
 * what it would add. A run goes from the parsed options to the bytes of the user file, then to its
 * accounts, the scan of the register and the plan, and ends in the report. The scan and the append
 * share a hold on the register when writing, so the scan must come first and each way out must let
 * the hold go. The plan refers to accounts by pointer, so the list it was made from has to outlive
 * the append and the report.
 */
#include "import/import.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>

#include "door/channel_numbers.h"
#include "door/drop_file.h"
#include "door/facts.h"
#include "door/number_register.h"
#include "door/records.h"
#include "door/stamps.h"
#include "import/import_plan.h"
#include "import/user_base.h"
#include "textio/channels.h"
#include "textio/clock.h"
#include "textio/failure.h"
#include "textio/failure_context.h"
#include "textio/text_ops.h"

namespace account_import {

namespace {

constexpr std::string_view kMe = "twincatch-import";
constexpr std::string_view kUsage =
    "usage: twincatch-import [--write] [--skip-deleted] [--] KIND USERFILE\n"
    "       twincatch-import --help | --version\n"
    "Run in the door's folder (the one holding numbers.dat). KIND is the host whose user base\n"
    "USERFILE is: synchronet (data/user/user.tab) or wwiv (data/user.lst). Shows the record it\n"
    "would add to numbers.dat for each phone not yet on file, the accounts it skips and why,\n"
    "and the accounts that already share a phone; writes nothing without --write.\n"
    "  --write         append the records, holding numbers.dat as the door does\n"
    "  --skip-deleted  leave out deleted and inactive accounts (kept by default)\n";

void put(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

// The defaults give a run that writes nothing. The kind set here is only a placeholder, since
// parse refuses arguments that name no known kind.
struct Options {
  bool write = false;
  PlanOptions plan;
  HostKind kind = HostKind::synchronet;
  std::string user_file;
};

// A refusal before anything is written: its message, then exit status kRefused.
struct Refusal {
  // Without the program's name or a line end: import_accounts adds both when it prints the
  // message.
  std::string message;
};

std::string read_user_file(const std::string& path) {
  // Binary, so that the bytes reach read_user_base without any translation of line ends.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Refusal{"cannot read the user base " + path};
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw Refusal{"reading the user base " + path + " failed"};
  return bytes;
}

// A line end or byte 26 in a name would end the record, or the register, early.
std::string record_safe(std::string_view text) {
  std::string safe(text);
  // One '?' for each such character, so the length stays the same: a name ANN, CR, LEE becomes
  // ANN?LEE.
  std::replace_if(safe.begin(), safe.end(), ends_a_record, '?');
  return safe;
}

// The clock reading of an account's first on, in the board's local time; 00:00 for a host that
// keeps the date alone.
textio::ClockReading first_on_reading(const FirstOn& when) {
  // The conversion can move the date as well as the time: a first on shortly after midnight UTC
  // falls on the day before in a zone west of it.
  if (when.utc) {
    return textio::clock_reading_of_utc(when.year, when.month, when.day, when.hours, when.minutes,
                                        when.seconds);
  }
  return {textio::format_time_of_day(when.hours, when.minutes, when.seconds, 0),
          textio::format_date(when.year, when.month, when.day)};
}

door::Caller caller_of(const Account& account) {
  // By position: name, city, phone, and a last member left empty, which record_text does not use
  // either.
  return {record_safe(account.name), record_safe(account.city), account.phone, {}};
}

door::Stamps stamps_of(const Account& account) {
  const textio::ClockReading reading = first_on_reading(account.first_on);
  // stamps_from keeps five characters of each, so 14:05:09 on 03-07-1998 is recorded as 14:05 and
  // 03-07.
  return door::stamps_from(reading.time_of_day, reading.date);
}

// The record as the door writes it, for the report (without its line end).
std::string record_text(const Account& account) {
  // The same caller_of and stamps_of feed append_records. Keep both on them, or the report would
  // show a record other than the one written.
  const door::Caller caller = caller_of(account);
  const door::Stamps stamps = stamps_of(account);
  return door::record_text(door::new_user_record_items(caller.home_phone, caller.user_name,
                                                       caller.city, stamps.time, stamps.date));
}

std::string who(const Account& account) {
  std::string text =
      "user " + std::to_string(account.number) + " " + textio::log_safe(account.name);
  if (account.deleted) text += " (deleted)";
  if (account.inactive) text += " (inactive)";
  return text;
}

std::string first_on_text(const Account& account) {
  const textio::ClockReading reading = first_on_reading(account.first_on);
  // The whole date, year included, which the record itself leaves out. The time is added only when
  // the host keeps one, so a filled-in 00:00 is not shown as a real reading.
  std::string text = reading.date;
  if (account.first_on.has_time) text += " " + textio::first_chars(reading.time_of_day, 5);
  return text;
}

std::string count_text(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string report(const ImportPlan& plan, bool written) {
  std::string text;
  const std::string records = count_text(plan.to_add.size(), "record", "records");
  text += std::string(written ? "Added to numbers.dat" : "To add to numbers.dat") + " (" + records +
          "):\n";
  for (const Account* account : plan.to_add) {
    text += "  user " + std::to_string(account->number) + ": " +
            textio::log_safe(record_text(*account)) + "\n";
  }
  text += "Skipped (" + count_text(plan.skipped.size(), "account", "accounts") + "):\n";
  for (const Skipped& skipped : plan.skipped) {
    text += "  " + who(*skipped.account) + ": " + skipped.why + "\n";
  }
  std::size_t sharing = 0;
  // Accounts are summed over the groups: groups of 2 and 3 accounts read as 2 phones, 5 accounts.
  for (const auto& group : plan.twins) sharing += group.size();
  text += "Already sharing a phone (" + count_text(plan.twins.size(), "phone", "phones") + ", " +
          count_text(sharing, "account", "accounts") + "), oldest first:\n";
  for (const auto& group : plan.twins) {
    // The accounts of a group share its phone, so the first one's serves as the heading. A group
    // must not be empty.
    text += "  " + textio::log_safe(group.front()->phone) + ":\n";
    for (const Account* account : group) {
      text += "    " + who(*account) + ", first on " + first_on_text(*account) + "\n";
    }
  }
  // This follows the --write option, not the number of records: with nothing to add, a writing run
  // ends with "0 records added to numbers.dat."
  if (written) {
    text += records + " added to numbers.dat.\n";
  } else if (plan.to_add.empty()) {
    text += "Nothing to add: numbers.dat already has every phone it can take.\n";
  } else {
    text += "Nothing written: run again with --write to add the " + records + ".\n";
  }
  return text;
}

// On false the reason is already on err and options may be half filled; the caller adds the usage
// text and stops.
bool parse(const std::vector<std::string>& arguments, Options& options, std::FILE* err) {
  std::vector<std::string> operands;
  bool options_ended = false;
  for (const std::string& argument : arguments) {
    if (options_ended) {
      operands.push_back(argument);
    } else if (argument == "--") {
      options_ended = true;  // a user base whose name begins with "-" follows
    } else if (argument == "--write") {
      options.write = true;
    } else if (argument == "--skip-deleted") {
      options.plan.skip_deleted = true;
    } else if (argument.starts_with("-") && argument != "-") {
      put(err, std::string(kMe) + ": unknown option " + textio::log_safe(argument) + "\n");
      return false;
    } else {
      operands.push_back(argument);
    }
  }
  if (operands.size() != 2) {
    put(err, std::string(kMe) + ": give the host's KIND and its USERFILE\n");
    return false;
  }
  if (!host_kind_named(operands[0], options.kind)) {
    put(err, std::string(kMe) + ": unknown KIND " + textio::log_safe(operands[0]) +
                 " (synchronet or wwiv)\n");
    return false;
  }
  options.user_file = operands[1];
  return true;
}

}  // namespace

// With hold set, the hold outlasts the close of the reading channel. It ends when append_records
// closes its own channel or at let_go_of_held_file, so the register the plan was made from is the
// one appended to.
RegisterKeys scan_register(textio::Run& run, bool hold) {
  constexpr int channel = door::kRegisterReadChannel;
  if (hold) {
    textio::open_channel_held(run, door::kRegisterName, channel, "the register");
  } else {
    textio::open_channel(run, door::kRegisterName, channel, textio::Mode::reading, "the register");
  }
  RegisterKeys keys;
  long number = 0;
  std::string scratch;
  while (!textio::at_end_of_data(run, channel)) {
    const std::string_view line = textio::read_line_view(run, channel, scratch);
    // Lines count from 1, and the count moves on even when a key repeats, so a number is the
    // line's place in the file. The key is taken before the next read reuses the scratch.
    keys.emplace(textio::first_chars(line, door::kKeyLength), ++number);
  }
  textio::close_channel(run, channel);
  return keys;
}

// Records go in the order of the accounts given. A failure leaves the channel open here;
// import_accounts closes it.
void append_records(textio::Run& run, const std::vector<const Account*>& accounts) {
  constexpr int channel = door::kRegisterAppendChannel;
  // Takes over the scan's hold, and lets the register go at its close.
  textio::open_channel(run, door::kRegisterName, channel, textio::Mode::appending, "the register");
  for (const Account* account : accounts) {
    door::write_new_user_record(run, channel, caller_of(*account), stamps_of(*account));
  }
  textio::close_channel(run, channel);
}

int import_accounts(textio::Run& run, const std::vector<std::string>& arguments, std::FILE* out,
                    std::FILE* err) {
  // Only as the sole argument; beside others, --help reaches parse and is refused as an unknown
  // option.
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    put(out, kUsage);
    return kDone;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    put(out, std::string(kMe) + " " TWINCATCH_VERSION "\n");
    return kDone;
  }
  Options options;
  if (!parse(arguments, options, err)) {
    put(err, kUsage);
    return kRefused;
  }
  try {
    // The user base is read and decoded before the register is opened, so a bad one is refused
    // with the register untouched.
    const std::string bytes = read_user_file(options.user_file);
    std::vector<Account> accounts;
    try {
      accounts = read_user_base(options.kind, bytes);
    } catch (const UserBaseError& error) {
      // Rethrown as a Refusal so that the outer handler prints it like the others.
      throw Refusal{textio::log_safe(options.user_file) + ": " + error.message +
                    "; nothing written"};
    }
    const RegisterKeys on_file = scan_register(run, options.write);
    const ImportPlan plan = plan_import(accounts, on_file, options.plan);
    // With nothing to add the register is not opened for appending, so a hold taken by the scan
    // has to be let go in the other branch.
    if (options.write && !plan.to_add.empty()) {
      append_records(run, plan.to_add);
    } else {
      textio::let_go_of_held_file(run);
    }
    // Printed after the append has returned, so "Added" never appears for an append that threw.
    put(out, report(plan, options.write));
    return kDone;
  } catch (const Refusal& refusal) {
    put(err, std::string(kMe) + ": " + refusal.message + "\n");
  } catch (const textio::Failure& failure) {
    // The door's own channels failed on the register: its message and the file, as the door's
    // failure report names them.
    put(err, std::string(kMe) + ": " + textio::context_text(failure.context) + ": " +
                 std::string(textio::failure_message(failure.number)) + "\n");
  }
  // Both handlers fall through to here: channels left open by the throw are closed first, then the
  // hold is dropped.
  textio::close_all_channels(run);
  textio::let_go_of_held_file(run);
  return kRefused;
}

}  // namespace account_import
