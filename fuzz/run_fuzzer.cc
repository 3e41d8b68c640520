// A whole door run in-process, on arbitrary configuration, drop-file and register bytes, in a
// node directory of its own. The run's console text and every file it leaves are checked
// against what the same bytes give read by the pure rules: the outcome the register decides,
// the exact records appended at their append points, the exact notice and lockout lines, and
// after a failure nothing changed that the failing step had not finished.
//
// The configured paths are the input's, so they could name any file on the machine: inputs
// whose paths leave the node directory (separators, drives, devices) or name one of the run's
// other files are passed over.

#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "door/run.h"
#include "door/stamps.h"
#include "tests/support/door_texts.h"
#include "textio/append_point.h"
#include "textio/command_line.h"
#include "textio/console.h"
#include "textio/failure.h"
#include "textio/memory_source.h"
#include "textio/name_resolution.h"
#include "textio/reader.h"
#include "textio/run_exit.h"
#include "textio/screen.h"

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

namespace texts = twincatch_test;
constexpr std::size_t kKeyLength = 12;

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}
void check(bool holds, const char* what) {
  if (!holds) broken(what);
}

// The same bytes read by the pure reader, as the door reads its file.
struct PureFile {
  explicit PureFile(std::string_view bytes)
      : source(bytes), buffer(65536), reader(source, buffer.data(), buffer.size(), true) {}
  textio::MemorySource source;
  std::vector<char> buffer;
  textio::Reader reader;
};

std::optional<std::vector<std::string>> fields_of(std::string_view bytes, int count) {
  PureFile file(bytes);
  std::vector<std::string> fields(static_cast<std::size_t>(count));
  try {
    for (std::string& field : fields) file.reader.read_field(field);
  } catch (const textio::Failure&) {
    return std::nullopt;
  }
  return fields;
}

std::optional<std::vector<std::string>> lines_of(std::string_view bytes, int count) {
  PureFile file(bytes);
  std::vector<std::string> lines(static_cast<std::size_t>(count));
  try {
    for (std::string& line : lines) file.reader.read_line(line);
  } catch (const textio::Failure&) {
    return std::nullopt;
  }
  return lines;
}

// Whether a line of the register begins with the phone; nullopt when the scan fails.
std::optional<bool> register_holds(std::string_view bytes, const std::string& phone) {
  PureFile file(bytes);
  std::string line;
  try {
    while (!file.reader.at_end()) {
      file.reader.read_line(line);
      if (line.substr(0, kKeyLength) == phone) return true;
    }
  } catch (const textio::Failure&) {
    return std::nullopt;
  }
  return false;
}

std::string appended(const std::string& old, const std::string& text) {
  const std::size_t tail = std::min<std::size_t>(old.size(), textio::kAppendTailLength);
  const textio::AppendPlan plan =
      textio::plan_append(old.size(), std::string_view(old).substr(old.size() - tail));
  std::string bytes = old.substr(0, plan.offset);
  bytes += plan.line_end;
  bytes += text;
  if (old.size() > bytes.size()) bytes += old.substr(bytes.size());
  return bytes;
}

// Paths that stay in the node: no separator, no drive, no device.
bool stays_in_node(const std::string& path) {
  if (path.find_first_of("/\\:") != std::string::npos) return false;
  const std::optional<textio::PathComponent> form = textio::shorten_component(path);
  if (!form) return true;  // not a file name: the open fails before the host is asked
  const std::string base = form->dos.substr(0, form->dos.find('.'));
  static const std::set<std::string> devices = {"NUL",  "CON",  "AUX",  "PRN",  "COM1", "COM2",
                                                "COM3", "COM4", "LPT1", "LPT2", "LPT3"};
  return !devices.contains(base);
}

std::optional<std::string> dos_form(const std::string& path) {
  const std::optional<textio::PathComponent> form = textio::shorten_component(path);
  if (!form) return std::nullopt;
  return form->dos;
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Files files_in(const fs::path& directory) {
  Files files;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    files[entry.path().filename().string()] = read_bytes(entry.path());
  }
  return files;
}

fs::path g_node;
int g_console = -1;

void set_up_once() {
  if (!g_node.empty()) return;
  char pattern[] = "/tmp/twincatch-run-fuzzer-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) broken("no scratch directory");
  const fs::path scratch = pattern;
  g_node = scratch / "node";
  fs::create_directory(g_node);
  fs::current_path(g_node);
  // The console goes to a file outside the node: the redirected route, bytes kept.
  g_console = ::open((scratch / "console").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (g_console < 0 || ::dup2(g_console, 1) < 0) broken("no console file");
}

std::string console_text(std::initializer_list<std::string_view> items, bool end_line = true) {
  textio::RedirectedText text;
  for (std::string_view item : items) text.write_item(item);
  if (end_line) text.end_line();
  return text.take_bytes();
}

texts::Stamps stamps_of(const door::Stamps& stamps) { return {stamps.time, stamps.date}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  set_up_once();
  FuzzedDataProvider input(data, size);
  const bool register_exists = input.ConsumeBool();
  const bool log_exists = input.ConsumeBool();
  const std::string configuration = input.ConsumeRandomLengthString(600);
  const std::string drop = input.ConsumeRandomLengthString(4000);
  const std::string register_bytes = input.ConsumeRemainingBytesAsString();

  // The paths the run will open, read as the door will read them.
  const std::optional<std::vector<std::string>> entries = fields_of(configuration, 7);
  std::string drop_path;
  if (entries) {
    std::set<std::string> forms = {"DOOR.CFG", "NUMBERS.DAT", "CAUGHT.LOG"};
    for (int i = 0; i < 3; ++i) {
      const std::string& path = (*entries)[static_cast<std::size_t>(i)];
      if (!stays_in_node(path)) return 0;
      const std::optional<std::string> form = dos_form(path);
      if (form && !forms.insert(*form).second) return 0;  // two roles, one file
    }
    drop_path = (*entries)[0];
  }

  for (const fs::directory_entry& entry : fs::directory_iterator(g_node)) fs::remove(entry);
  auto put = [](const std::string& name, const std::string& bytes) {
    std::ofstream out(g_node / name, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
  };
  put("door.cfg", configuration);
  if (dos_form(drop_path) && !put(drop_path, drop)) return 0;
  if (register_exists) put("numbers.dat", register_bytes);
  const std::string old_log = "EARLIER a.k.a., E using 111-111-1111 got caught on 01-02 at 03:04";
  if (log_exists) put("caught.log", old_log);
  const Files before = files_in(g_node);

  // The run, as the entry point runs it, with its report left out (it would go to stderr).
  ::ftruncate(1, 0);
  ::lseek(1, 0, SEEK_SET);
  textio::Run run(textio::host::system_host());
  const door::Stamps stamps_before = door::take_stamps(run);
  char program[] = "twincatch";
  char argument[] = "door.cfg";
  char* argv[] = {program, argument, nullptr};
  textio::keep_command_line(run, 2, argv);
  textio::console_start(run);
  int failure = 0;
  try {
    door::run(run);
  } catch (const textio::Failure& f) {
    failure = f.number;
  }
  check(textio::finish_run(run, failure) == 0, "an exit status other than 0");
  const door::Stamps stamps_after = door::take_stamps(run);
  const std::string console = read_bytes(fs::path("/proc/self/fd/1"));
  const Files after = files_in(g_node);

  check(failure == 0 || textio::failure_message(failure) != "Unprintable error",
        "a failure without a message");
  auto changed_only = [&](const std::set<std::string>& names) {
    for (const auto& [name, bytes] : before) {
      if (names.contains(name)) continue;
      check(after.contains(name) && after.at(name) == bytes, "a file changed that should not");
    }
    for (const auto& [name, bytes] : after) {
      check(before.contains(name) || names.contains(name), "a file appeared that should not");
    }
  };

  const std::string banner = console_text({""});
  if (console.empty() || console == banner) {
    check(failure != 0, "a run ended without its outcome");
    changed_only({});
    return 0;
  }
  check(entries.has_value(), "the run went on after a configuration it could not read");
  const std::optional<std::vector<std::string>> lines = lines_of(drop, 52);
  check(lines.has_value(), "the run went on after a drop file it could not read");
  const std::string& name = (*lines)[9];
  const std::string& city = (*lines)[10];
  const std::string& phone = (*lines)[11];
  const std::string& alias = (*lines)[35];
  const texts::Caller caller{name, city, phone, alias};
  const std::string& notice_path = (*entries)[1];
  const std::string& lockout_path = (*entries)[2];
  const bool lockout = (*entries)[4] == "Y" || (*entries)[4] == "y";
  const std::optional<bool> holds = register_holds(register_bytes, phone);
  check(register_exists && holds.has_value(), "an outcome without a register scan");
  auto stamped = [&](auto make) {
    return std::array<std::string, 2>{make(stamps_before), make(stamps_after)};
  };
  auto is_one_of = [](const std::string& bytes, const std::array<std::string, 2>& choices) {
    return bytes == choices[0] || bytes == choices[1];
  };

  if (console == banner + console_text({name, texts::kNewUserText})) {
    check(!*holds, "a new user whose phone is in the register");
    if (failure != 0) {
      changed_only({});  // no part of a record that could not be written stays
      return 0;
    }
    changed_only({"numbers.dat"});
    check(is_one_of(after.at("numbers.dat"), stamped([&](const door::Stamps& s) {
                      return appended(register_bytes, texts::new_user_record(caller, stamps_of(s)));
                    })),
          "the new-user record is not appended as it should be");
    return 0;
  }

  const std::string caught = banner + console_text({name, texts::kCaughtText});
  const std::string locked_out =
      caught + console_text({texts::kLockoutBells}) + console_text({texts::kCursorUp}) +
      console_text({texts::kLockoutText, name, " to ", lockout_path, "."});
  check(console == caught || (lockout && console == locked_out), "console text of no outcome");
  check(*holds, "a catch without a matching register line");
  check(failure != 0 || console == (lockout ? locked_out : caught), "the lockout went astray");
  // A file the door creates takes the 8.3 form of its name, letter case kept.
  auto created_as = [](const std::string& path) {
    const std::optional<textio::PathComponent> form = textio::shorten_component(path);
    return form ? form->written : path;
  };
  const std::string notice_name = created_as(notice_path);
  const std::string lockout_name = created_as(lockout_path);
  const auto catch_records = stamped([&](const door::Stamps& s) {
    return appended(log_exists ? old_log : "", texts::catch_record(caller, stamps_of(s)));
  });
  // The notice shows the user name with each '@' as '?', so that it cannot act as a host's
  // display code.
  texts::Caller noticed = caller;
  std::replace(noticed.name.begin(), noticed.name.end(), '@', '?');
  const auto notices =
      stamped([&](const door::Stamps& s) { return texts::notice(noticed, stamps_of(s)); });
  const bool logged =
      after.contains("caught.log") && is_one_of(after.at("caught.log"), catch_records);
  if (failure == 0 || console == locked_out) {
    check(logged, "the catch record is not appended as it should be");
    check(after.contains(notice_name) && is_one_of(after.at(notice_name), notices),
          "the notice is not written as it should be");
  }
  if (failure == 0) {
    changed_only(lockout ? std::set<std::string>{"caught.log", notice_name, lockout_name}
                         : std::set<std::string>{"caught.log", notice_name});
    if (lockout) {
      check(after.contains(lockout_name) && after.at(lockout_name) == texts::lockout_lines(caller),
            "the lockout lines are not appended as they should be");
    }
    return 0;
  }
  // A failure: CAUGHT.LOG holds the whole record or what it held before, never a part.
  check(logged ||
            (after.contains("caught.log") ? after.at("caught.log") == (log_exists ? old_log : "")
                                          : !log_exists),
        "CAUGHT.LOG holds part of a record");
  changed_only({"caught.log", notice_name, lockout_name});
  if (after.contains(lockout_name) && !before.contains(lockout_name)) {
    check(after.at(lockout_name).empty(), "a lockout list that failed holds lines");
  }
  return 0;
}
