#include "check/register_pass.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "check/advice.h"
#include "check/check_index.h"
#include "check/check_rules.h"
#include "check/file_lines.h"
#include "check/read_watch.h"
#include "door/facts.h"
#include "door/records.h"
#include "textio/channels.h"
#include "textio/host/host.h"
#include "textio/reader.h"

namespace door::check {

namespace {

const std::string kName(kRegisterName);
// The lines read before the table of phones is made for the whole register: their length, with
// the file's size, gives how many lines it holds, so the table is made once, at its size, and not
// grown (and held twice) on the way.
constexpr std::uint64_t kSampleLines = 4096;
constexpr auto kKey = static_cast<std::size_t>(kKeyLength);

std::string where(std::uint64_t line) { return kName + ":" + std::to_string(line); }

std::string lines_text(std::uint64_t first, std::uint64_t last) {
  return first == last ? "line " + std::to_string(first)
                       : "lines " + std::to_string(first) + " to " + std::to_string(last);
}

// The one safe mend of hand-made line ends in a register the door has appended to: each line
// ends with exactly one CR and LF, and a line left empty goes; unix2dos would turn the CR CR LF
// the door writes after an LF into empty lines, which catch every caller without a phone.
std::string mend_line_ends_advice(const std::string& file) {
  return "with no node running the door, end every line with CR LF and drop empty ones (" +
         mend_register_line_ends(file) + ")";
}

// Opens a disk file to read it past the door's reader, sharing it with everybody; false, and
// nothing left open, where it cannot be opened or is a device, a FIFO or the like.
bool open_disk_file_to_read(textio::host::Host& system, const std::string& host_path,
                            textio::host::OpenFile* file) {
  namespace host = textio::host;
  if (system.open_file(host_path, host::FileAccess::read_only, host::Sharing::deny_none, file) ==
          host::kSuccess &&
      !file->character_device && !file->other_kind) {
    return true;
  }
  if (file->handle != host::Handle::none) system.close_file(file->handle);
  return false;
}

// The first bytes of the register as they lie on disk, for what the door's reader does not tell:
// how its lines end. Empty where they cannot be read; the door's own read then says why.
std::string first_bytes(textio::host::Host& system, const std::string& host_path) {
  constexpr std::size_t kLooked = 65536;
  namespace host = textio::host;
  host::OpenFile file;
  if (!open_disk_file_to_read(system, host_path, &file)) return "";
  std::string bytes(kLooked, '\0');
  std::size_t got = 0;
  if (system.read_file(file.handle, bytes.data(), bytes.size(), &got) != host::kSuccess) got = 0;
  system.close_file(file.handle);
  bytes.resize(got);
  return bytes;
}

// Lines ended by a CR alone, which the door reads as lines but sed and most editors do not: a
// CR that neither follows an LF (the door keeps that one in its line) nor comes before one.
bool ends_lines_with_cr_alone(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return false;  // UTF-16
  if (const std::size_t mark = bytes.find('\x1A'); mark != std::string_view::npos) {
    bytes = bytes.substr(0, mark);
  }
  for (std::size_t at = bytes.find('\r'); at != std::string_view::npos;
       at = bytes.find('\r', at + 1)) {
    const bool after_line_feed = at > 0 && bytes[at - 1] == '\n';
    if (!after_line_feed && at + 1 < bytes.size() && bytes[at + 1] != '\n') return true;
  }
  return false;
}

// The pass's findings, held back until the register is read (the first kHeld of them), so that
// one whose kind rests on lines further on is said with that kind, in its place; after that
// many, each is said at once and keeps the kind it was made with.
class Findings {
 public:
  static constexpr std::size_t kStreamed = SIZE_MAX;
  explicit Findings(Report& report) : report_(report) {}
  Findings(const Findings&) = delete;
  Findings& operator=(const Findings&) = delete;
  // The finding's index among those held; kStreamed when it was said at once.
  std::size_t add_line(std::string where, std::string problem, std::string action,
                       Kind kind = Kind::problem) {
    if (streaming_) {
      report_.add_line(std::move(where), std::move(problem), std::move(action), kind);
      return kStreamed;
    }
    held_.push_back({std::move(where), std::move(problem), std::move(action), kind});
    const std::size_t index = held_.size() - 1;
    if (held_.size() == kHeld) say_held();
    return index;
  }
  // A finding still held, to be changed before it is said; null once it has been.
  Finding* held(std::size_t index) {
    return streaming_ || index >= held_.size() ? nullptr : &held_[index];
  }
  // Every finding held, in the order made; any later one is said at once.
  void say_held() {
    for (Finding& finding : held_) {
      report_.add_line(std::move(finding.where), std::move(finding.problem),
                       std::move(finding.action), finding.kind);
    }
    held_.clear();
    held_.shrink_to_fit();
    streaming_ = true;
  }

 private:
  static constexpr std::size_t kHeld = 4096;
  Report& report_;
  std::vector<Finding> held_;
  bool streaming_ = false;
};

// What the whole pass has seen, for the findings made at its end.
struct PassState {
  // Keys written nnn-nnn-nnnn by their digits, every other key whole; the digits of phones in
  // any other form.
  PhoneLineIndex phone_keys;
  FirstLineIndex<RegisterKey> other_keys;
  FirstLineIndex<DigitsKey> other_phones;
  // The stamps of the last lines, by line number: the two records of a same-minute race were
  // appended in that one minute, so the first lies among the lines just before the second.
  static constexpr std::size_t kRecentLines = 4096;
  std::array<std::uint32_t, kRecentLines> recent_stamps{};
  std::array<std::uint32_t, kRecentLines> recent_lines{};
  std::array<std::size_t, kRecentLines> recent_texts{};  // hashes: a copied line is no race
  // Lines written nnn-nnn-nnnn whose look-up in phone_keys waits until its slot has been
  // fetched; every other line first lets them through, so findings keep the lines' order.
  struct Waiting {
    std::array<char, kKeyLength> key;
    std::uint64_t digits;
    std::uint64_t at;
    std::uint32_t number;
    std::uint32_t stamp;
    std::size_t text;
    bool hidden;
  };
  static constexpr std::size_t kWaiting = 16;
  std::array<Waiting, kWaiting> waiting{};
  std::size_t first_waiting = 0;
  std::size_t waiting_count = 0;
  FirstLines* first_lines = nullptr;
  std::uint64_t dead_records = 0;
  std::uint64_t first_dead = 0;
  // The lines that the removals printed so far take out, in order: each later removal names its
  // line as it will stand once those are gone, so that every command of one check applies in
  // the order printed.
  std::vector<std::uint64_t> removed;
  // Lines the mend of line ends drops (empty ones, and those of CRs alone after an LF): once
  // that mend is printed, every one of them counts as removed.
  std::vector<std::uint64_t> empty_lines;
  bool line_ends_mended = false;
  // A run of lines with the key of an earlier line, one finding for all of it, made when a line
  // of any other key comes.
  struct DuplicateRun {
    std::array<char, kKeyLength> key{};
    std::uint64_t first = 0;  // the line that catches
    std::uint64_t from = 0;
    std::uint64_t to = 0;
  };
  std::optional<DuplicateRun> duplicates;
  // The finding of a byte-order mark before the first record: a problem unless a later line
  // with that record's key catches its phone.
  std::size_t byte_order_mark = Findings::kStreamed;
  bool first_key_again = false;
  // Lines joined by LFs: each finding with the lines of the records it hides, and the hidden
  // lines whose phones a line the door reads catches.
  struct Joined {
    std::size_t finding;
    std::vector<std::uint64_t> hidden;
  };
  std::vector<Joined> joined;
  std::set<std::uint64_t> hidden_lines;
  std::set<std::uint64_t> caught_later;
  std::string file;              // the register's name in its folder, as the commands must give it
  std::uint64_t file_bytes = 0;  // the register's size when opened
  std::uint64_t sample_bytes = 0;  // the bytes of its first lines, kSampleLines of them
  bool utf16 = false;              // saved as UTF-16: no line is read as the door's
  bool mark_alone = false;         // line 1 holds a UTF-8 byte-order mark and nothing else
  // Records whose phone is written in another form than the host's, by form, in the order met.
  const HostForm* host = nullptr;
  bool host_dashed = true;
  struct OtherForm {
    std::string form;
    std::string example;
    std::uint64_t first = 0;
    std::uint64_t count = 0;
  };
  static constexpr std::size_t kMostForms = 16;
  std::vector<OtherForm> other_forms;
  // Which form each such line has, so that one found later to have its digits in the host's form
  // too (a twin the same-digits finding removes) is no record lost.
  static constexpr std::size_t kMostFormLines = 1 << 20;
  std::unordered_map<std::uint64_t, std::uint8_t> form_of_line;
};

// Line `at` as it will stand once the removals printed before have been made; counted as
// removed from here on.
std::uint64_t line_after_removals(std::uint64_t at, PassState& state) {
  const auto place = std::lower_bound(state.removed.begin(), state.removed.end(), at);
  const auto before = static_cast<std::uint64_t>(place - state.removed.begin());
  if (place == state.removed.end() || *place != at) state.removed.insert(place, at);
  return at - before;
}

// Lines `from` to `to` as they will stand once the removals printed before have been made;
// counted as removed from here on. Lines already counted within them are no concern: the lines
// of a run are met once.
std::pair<std::uint64_t, std::uint64_t> lines_after_removals(std::uint64_t from, std::uint64_t to,
                                                             PassState& state) {
  const auto place = std::lower_bound(state.removed.begin(), state.removed.end(), from);
  const auto before = static_cast<std::uint64_t>(place - state.removed.begin());
  std::vector<std::uint64_t> run;
  run.reserve(static_cast<std::size_t>(to - from + 1));
  for (std::uint64_t line = from; line <= to; ++line) run.push_back(line);
  state.removed.insert(place, run.begin(), run.end());
  return {from - before, to - before};
}

// A line the mend of line ends drops; counted as removed once that mend is printed.
void empty_line(std::uint64_t at, PassState& state) {
  if (state.line_ends_mended) {
    line_after_removals(at, state);
  } else {
    state.empty_lines.push_back(at);
  }
}

std::string mend_line_ends_once(PassState& state) {
  if (!state.line_ends_mended) {
    state.line_ends_mended = true;
    for (const std::uint64_t line : state.empty_lines) line_after_removals(line, state);
    state.empty_lines.clear();
  }
  return mend_line_ends_advice(state.file);
}

// Takes line `at` out, as an editor numbers it, only if it still begins as it does now.
// `line`: the line's text, or as much of its start as is known.
std::string remove_line_advice(std::uint64_t at, std::string_view line, PassState& state);

// The lines of a run taken out, those of them only that still begin with `key`.
std::string remove_lines_advice(std::uint64_t from, std::uint64_t to, std::string_view key,
                                PassState& state) {
  const auto [first, last] = lines_after_removals(from, to, state);
  return "with no node running the door (" + delete_lines(first, last, state.file, key) + ")";
}

std::string remove_line_advice(std::uint64_t at, std::string_view line, PassState& state) {
  // The mark is taken off only by a command after this one: line 1 is named by its number
  // alone, which no earlier removal can have moved.
  if (at == 1 && state.byte_order_mark != Findings::kStreamed) {
    return "with no node running the door (sed -i 1d " + shell_word(state.file) + ")";
  }
  const bool whole = line.size() < kKey;
  return "with no node running the door (" +
         delete_line(line_after_removals(at, state), state.file,
                     whole ? line : line.substr(0, kKey), whole && !line.empty()) +
         ")";
}

// The same for a line known only by the ten digits its phone begins with.
std::string remove_phone_line_advice(std::uint64_t at, std::string_view digits, PassState& state) {
  return "with no node running the door (" +
         delete_phone_line(line_after_removals(at, state), state.file, digits) + ")";
}

// --- what a line is ------------------------------------------------------------------------

// The parts of a line that an editor shows as lines of their own, after each LF of the line
// the door reads; a part that holds nothing but CRs is the mend of the door's append after an
// LF, which shows as an empty line, not a record.
std::size_t hidden_records(std::string_view line) {
  std::size_t hidden = 0;
  std::size_t start = line.find('\n');
  while (start != std::string_view::npos) {
    const std::size_t end = line.find('\n', start + 1);
    const std::string_view part = line.substr(
        start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1);
    if (part.find_first_not_of('\r') != std::string_view::npos) ++hidden;
    start = end;
  }
  return hidden;
}

// "hh:mm on mm-dd" of a record of the door's form "<phone> <name> of <city> at hh:mm on
// mm-dd", as one number above 0; 0 for a line of another form.
std::uint32_t door_record_stamp(std::string_view line) {
  if (line.size() < door::kNewUserStampsLength + kKey) return 0;
  const std::optional<door::NewUserRecordSeen> record = door::read_new_user_record(line);
  if (!record || !record->has_city) return 0;
  std::uint32_t stamp = 0;
  for (const std::string_view part : {record->time, record->date}) {
    for (std::size_t i = 0; i < part.size(); ++i) {
      if (i == 2) continue;  // the ':' or '-' between
      stamp = stamp * 10 + static_cast<std::uint32_t>(part[i] - '0');
    }
  }
  return stamp + 1;
}

// A record the door wrote for a home phone of other than 12 characters: its first 12
// characters are not a phone followed by the record's blank, so no caller's phone equals them.
bool is_dead_record(std::string_view line, std::uint32_t stamp) {
  if (stamp == 0) return false;
  const std::string_view key = line.substr(0, kKey);
  return line[kKey] != kRecordAfterPhone[0] || leading_phone(key).size() != kKey;
}

// The ten digits of a key written nnn-nnn-nnnn that is the line's whole phone, as the hosts
// that set a phone format write it; nullopt for any other key.
std::optional<std::uint64_t> dashed_phone(std::string_view line) {
  if (line.size() < kKey) return std::nullopt;
  std::uint64_t digits = 0;
  for (std::size_t i = 0; i < kKey; ++i) {
    const char c = line[i];
    if (i == 3 || i == 7) {
      if (c != '-') return std::nullopt;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (leading_phone(line).size() != kKey) return std::nullopt;
  return digits;
}

// --- the rules, one line each --------------------------------------------------------------

// An LF alone inside a line the door reads: what follows it up to the next CR is part of this
// line, and only this line's first 12 characters are compared.
bool joined_lines(std::string_view line, std::uint64_t at, std::size_t feeds, PassState& state,
                  Findings& report) {
  const std::size_t hidden = hidden_records(line);
  if (hidden == 0) return false;
  const std::uint64_t last = at + feeds;
  const std::size_t finding = report.add_line(
      where(at),
      lines_text(at, last) +
          " are joined by line ends of LF alone: the door reads them as one line and "
          "compares only its first 12 characters, so " +
          std::to_string(hidden) + (hidden == 1 ? " record" : " records") + " after line " +
          std::to_string(at) + " never catch",
      mend_line_ends_once(state));
  state.joined.push_back({finding, {}});
  return true;
}

void short_line(std::string_view line, std::uint64_t at, PassState& state, Findings& report) {
  // The mark alone catches no caller; taken off, it leaves this empty line.
  if (line.empty() && at == 1 && state.mark_alone) {
    report.add_line(where(at),
                    "once the mark is taken off, the line is empty, which catches every caller "
                    "without a home phone",
                    mend_line_ends_once(state), Kind::hint);
    empty_line(at, state);
    return;
  }
  if (line.empty()) {
    report.add_line(where(at),
                    "the line is empty: it catches only a caller whose home phone is empty",
                    mend_line_ends_once(state));
    empty_line(at, state);
    return;
  }
  report.add_line(where(at),
                  "the line is shorter than the 12-character key: it catches only a home phone "
                  "of exactly " +
                      quoted(line),
                  "write the phone as the host records it, nnn-nnn-nnnn, or remove the line " +
                      remove_line_advice(at, line, state));
}

void dead_record(std::uint64_t at, PassState& state) {
  if (state.dead_records++ == 0) state.first_dead = at;
}

// A run of lines with the key of line `first`: one finding, one command for all of them.
void end_duplicates(PassState& state, Findings& report) {
  if (!state.duplicates) return;
  const PassState::DuplicateRun run = *state.duplicates;
  state.duplicates.reset();
  const std::string_view key(run.key.data(), run.key.size());
  const std::string first = std::to_string(run.first);
  if (run.from == run.to) {
    report.add_line(
        where(run.from),
        "the same first 12 characters " + quoted(key) + " as line " + first + ": only line " +
            first + " ever catches",
        "remove this line if it was added by hand " + remove_line_advice(run.from, key, state),
        Kind::hint);
    return;
  }
  report.add_line(where(run.from),
                  lines_text(run.from, run.to) + ", " + std::to_string(run.to - run.from + 1) +
                      " lines, have the same first 12 characters " + quoted(key) + " as line " +
                      first + ": only line " + first + " ever catches",
                  "remove these lines if they were added by hand " +
                      remove_lines_advice(run.from, run.to, key, state),
                  Kind::hint);
}

// Ends the run of duplicates unless line `at`, beginning with `key`, may go on with it.
void end_duplicates_before(std::string_view key, std::uint64_t at, PassState& state,
                           Findings& report) {
  if (!state.duplicates) return;
  if (state.duplicates->to + 1 == at && key.size() >= kKey &&
      std::memcmp(key.data(), state.duplicates->key.data(), kKey) == 0) {
    return;
  }
  end_duplicates(state, report);
}

// Two lines with one key: only the first is ever reached. Two of the door's own records of one
// minute are the two nodes' race of one phone, not a hand edit.
bool duplicate_key(std::string_view line, std::uint64_t at, std::uint32_t number,
                   std::uint32_t stamp, std::size_t text,
                   const std::optional<std::uint64_t>& dashed, bool hidden, PassState& state,
                   Findings& report) {
  const std::string_view key = line.substr(0, kKey);
  std::uint32_t first = 0;
  if (dashed) {
    first = state.phone_keys.first_line(*dashed, number);
  } else {
    RegisterKey register_key{};
    std::memcpy(register_key.data(), key.data(), key.size());
    first = state.other_keys.first_line(register_key, number);
  }
  if (first == 0) return false;
  // A record hidden by an LF whose phone a line the door reads catches: this one, or the
  // earlier one.
  if (!hidden && state.hidden_lines.count(first)) state.caught_later.insert(first);
  if (hidden && !state.hidden_lines.count(first)) state.caught_later.insert(at);
  const std::size_t recent = first % PassState::kRecentLines;
  if (stamp != 0 && state.recent_lines[recent] == first && state.recent_stamps[recent] == stamp &&
      state.recent_texts[recent] != text) {
    end_duplicates(state, report);
    report.add_line(
        where(at),
        "the door wrote this record and line " + std::to_string(first) + " for the phone " +
            quoted(key) +
            " in the same minute: two nodes let two callers with one phone in as new users at "
            "the same moment, which the door no longer lets happen; this line never catches",
        "check whether this line's caller is a second account, then remove the line " +
            remove_line_advice(at, key, state),
        Kind::hint);
    return true;
  }
  if (state.duplicates && state.duplicates->to + 1 == at && state.duplicates->first == first) {
    state.duplicates->to = at;
    return true;
  }
  end_duplicates(state, report);
  PassState::DuplicateRun run;
  std::memcpy(run.key.data(), key.data(), kKey);
  run.first = first;
  run.from = run.to = at;
  state.duplicates = run;
  if (first == 1) state.first_key_again = true;
  return true;
}

// `phone`: leading_phone(line), which a dashed key is whole.
void placeholder_phone(std::string_view line, std::string_view phone, std::uint64_t at,
                       PassState& state, Findings& report) {
  if (phone.size() != kKey) return;  // no caller's phone equals a key of another form
  const std::optional<std::string_view> reason = placeholder_reason(phone);
  if (!reason) return;
  report.add_line(where(at),
                  "the phone " + quoted(phone) + " looks like a placeholder (it " +
                      std::string(*reason) +
                      "): every caller whose host gives this phone is caught",
                  "have the host record each caller's own phone, then remove the line " +
                      remove_line_advice(at, line.substr(0, kKey), state));
}

// The digits of a phone in another form than an earlier line's. Lines written nnn-nnn-nnnn
// are looked up by their digits at once; the digits of other forms are kept apart, and a
// ten-digit one is also looked up among the dashed keys.
void same_digits(std::string_view line, std::uint32_t number, std::uint64_t at,
                 const std::optional<std::uint64_t>& dashed, PassState& state, Findings& report) {
  std::uint32_t first = 0;
  constexpr std::uint64_t kTenDigits = 10'000'000'000ull;  // phone_digits' leading 1
  // Where the host writes another form, a dashed phone is a phone of another form like the rest.
  const bool in_host_form = dashed && state.host_dashed;
  // A dashed key is looked up only among the other forms' digits, which most registers lack.
  if (in_host_form && state.other_phones.size() == 0) return;
  // The digits of a dashed key are the ten it was read with, behind phone_digits' leading 1.
  std::optional<std::uint64_t> digits =
      dashed ? std::optional<std::uint64_t>(kTenDigits + *dashed) : phone_digits(line);
  if (!digits) return;
  // A long-distance 1 before ten digits is the same phone.
  if (!dashed) {
    if (const std::optional<std::string> ten = ten_digits(leading_phone(line))) {
      digits = kTenDigits + std::stoull(*ten);
    }
  }
  const DigitsKey digits_key = {static_cast<std::uint32_t>(*digits),
                                static_cast<std::uint32_t>(*digits >> 32)};
  // The line of the pair not written nnn-nnn-nnnn, when the other one is: no caller's
  // 12-character phone ever equals it, so it is the one to remove.
  std::uint64_t other_form = 0;
  if (in_host_form) {
    first = state.other_phones.find(digits_key);
    other_form = first;
  } else {
    first = state.other_phones.first_line(digits_key, number);
    if (*digits / kTenDigits == 1) {
      const std::uint32_t dashed_first = state.phone_keys.find(*digits % kTenDigits);
      if (dashed_first != 0 && (first == 0 || dashed_first < first)) {
        first = dashed_first;
        other_form = at;
      }
    }
  }
  if (first == 0) return;
  const std::string digits_text = std::to_string(*digits).substr(1);
  // The line to be removed is then no record its form's rewrite must keep.
  const std::uint64_t removed = other_form != 0 ? other_form : at;
  if (const auto known = state.form_of_line.find(removed); known != state.form_of_line.end()) {
    --state.other_forms[known->second].count;
    state.form_of_line.erase(known);
  }
  const std::string keep =
      other_form == 0
          ? "if they are one phone, keep line " + std::to_string(first) +
                ", whose phone is written as the host writes it below: remove this line " +
                remove_line_advice(at, line, state)
          : "if they are one phone, keep the nnn-nnn-nnnn form, the one the door matches: "
            "remove line " +
                std::to_string(other_form) + " " +
                (other_form == at ? remove_line_advice(at, line, state)
                                  : remove_phone_line_advice(other_form, digits_text, state));
  report.add_line(where(at),
                  "the phone " + quoted(leading_phone(line)) + " has the digits of line " +
                      std::to_string(first) +
                      " written another way: the door compares text, so a caller whose host "
                      "writes one form is not caught by the other",
                  keep, Kind::hint);
}

void note_first_line(std::string_view line, std::uint64_t at, PassState& state) {
  if (state.first_lines->empty()) return;
  const auto found = state.first_lines->find(line.substr(0, kKey));
  if (found == state.first_lines->end() || found->second.number != 0) return;
  found->second.number = at;
  found->second.text = line;
  if (found->second.rewritten_number == 0) {
    found->second.rewritten_number = at;
    found->second.rewritten_text = line;
  }
}

// A line in another form, as the key it takes once rewritten in the host's form.
void note_rewritten_line(std::string_view line, std::string_view as_host, std::uint64_t at,
                         PassState& state) {
  if (state.first_lines->empty()) return;
  const auto found = state.first_lines->find(as_host);
  if (found == state.first_lines->end() || found->second.rewritten_number != 0) return;
  found->second.rewritten_number = at;
  found->second.rewritten_text = line;
}

// The rules that look a dashed key up, on its 12 characters.
void dashed_line(const PassState::Waiting& line, PassState& state, Findings& report) {
  const std::string_view key(line.key.data(), line.key.size());
  end_duplicates_before(key, line.at, state, report);
  const std::optional<std::uint64_t> dashed = line.digits;
  if (duplicate_key(key, line.at, line.number, line.stamp, line.text, dashed, line.hidden, state,
                    report)) {
    return;
  }
  placeholder_phone(key, key, line.at, state, report);
  same_digits(key, line.number, line.at, dashed, state, report);
}

void let_waiting_through(PassState& state, Findings& report) {
  for (; state.waiting_count > 0; --state.waiting_count) {
    dashed_line(state.waiting[state.first_waiting], state, report);
    state.first_waiting = (state.first_waiting + 1) % PassState::kWaiting;
  }
}

void wait_for_slot(std::string_view line, std::uint64_t digits, std::uint64_t at,
                   std::uint32_t number, std::uint32_t stamp, bool hidden, PassState& state,
                   Findings& report) {
  if (state.waiting_count == PassState::kWaiting) {
    dashed_line(state.waiting[state.first_waiting], state, report);
    state.first_waiting = (state.first_waiting + 1) % PassState::kWaiting;
    --state.waiting_count;
  }
  PassState::Waiting& waiting =
      state.waiting[(state.first_waiting + state.waiting_count) % PassState::kWaiting];
  std::memcpy(waiting.key.data(), line.data(), kKey);
  waiting.digits = digits;
  waiting.at = at;
  waiting.number = number;
  waiting.stamp = stamp;
  waiting.text = state.recent_texts[number % PassState::kRecentLines];
  waiting.hidden = hidden;
  ++state.waiting_count;
  state.phone_keys.prefetch(digits);
}

// A line whose phone has ten digits written in another form than the host writes: no caller's
// phone ever equals its first 12 characters. Counted by form, for one rewrite of each.
bool in_other_form(std::string_view line, std::uint64_t at, PassState& state) {
  const std::string_view phone = leading_phone(line);
  const std::optional<std::string> digits = ten_digits(phone);
  if (!digits) return false;
  const std::string as_host = written_in(state.host->form, *digits);
  if (line.substr(0, kKey) == as_host) return false;
  note_rewritten_line(line, as_host, at, state);
  const std::string form = phone_form(phone);
  std::size_t index = 0;
  while (index < state.other_forms.size() && state.other_forms[index].form != form) ++index;
  if (index == state.other_forms.size()) {
    if (index == PassState::kMostForms) return true;
    state.other_forms.push_back({form, std::string(phone), at, 0});
  }
  ++state.other_forms[index].count;
  if (state.form_of_line.size() < PassState::kMostFormLines) {
    state.form_of_line[at] = static_cast<std::uint8_t>(index);
  }
  return true;
}

// A register an editor saved as UTF-16 or with a byte-order mark: the first record's key begins
// with the mark, and in UTF-16 no key is the phone's bytes at all. True when no line is to be
// looked at further: a mark alone is taken off by the advice, and the line is then judged as
// it will be.
bool saved_encoded(std::string_view line, std::uint64_t at, PassState& state, Findings& report) {
  if (state.utf16) return true;
  if (at != 1) return false;
  const std::string_view encoding = encoding_of(line);
  if (encoding.empty()) return false;
  state.utf16 = encoding.starts_with("UTF-16");
  if (!state.utf16 && line == "\xEF\xBB\xBF") {
    // No record on the line: the door reads a line that catches nobody.
    state.mark_alone = true;
    report.add_line(where(at),
                    "the register is saved as " + std::string(encoding) +
                        ": its first line holds the mark alone, which catches no caller",
                    "with no node running the door, " + save_as_plain_text(state.file, false),
                    Kind::hint);
    return false;
  }
  const std::size_t finding = report.add_line(
      where(at),
      "the register is saved as " + std::string(encoding) +
          (state.utf16 ? ": the door reads its bytes as they are, so no line begins with a phone "
                         "and no record catches"
                       : ": the first line begins with its three bytes, so that record never "
                         "catches"),
      "with no node running the door, " + save_as_plain_text(state.file, state.utf16));
  if (!state.utf16) state.byte_order_mark = finding;
  return state.utf16;
}

// Findings whose record a later line catches, once the whole register is read: what they hide
// costs no caller, so they are hints.
void settle_kinds(PassState& state, Findings& report) {
  if (Finding* mark = report.held(state.byte_order_mark); mark && state.first_key_again) {
    mark->problem += ", though a later line with its phone catches that caller";
    mark->kind = Kind::hint;
  }
  for (const PassState::Joined& joined : state.joined) {
    Finding* finding = report.held(joined.finding);
    if (finding == nullptr || joined.hidden.empty() ||
        !std::all_of(joined.hidden.begin(), joined.hidden.end(),
                     [&](std::uint64_t line) { return state.caught_later.count(line) > 0; })) {
      continue;
    }
    finding->problem += ", though other lines with their phones catch their callers";
    finding->kind = Kind::hint;
  }
}

void judge_line(std::string_view line, std::uint64_t at, long feeds, PassState& state,
                Findings& report, bool hidden = false);

// The lines an editor shows within a line the door reads, each judged as the line it becomes
// once the line ends are mended, which the finding on them says first; lines of nothing but
// CRs are dropped by that mend.
void judge_parts(std::string_view line, std::uint64_t at, PassState& state, Findings& report) {
  std::size_t start = 0;
  for (std::uint64_t part_at = at;; ++part_at) {
    const std::size_t end = line.find('\n', start);
    const std::string_view part =
        line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part.find_first_not_of('\r') == std::string_view::npos) {
      empty_line(part_at, state);
    } else if (part_at == at) {
      judge_line(part, part_at, 0, state, report);
    } else {
      state.joined.back().hidden.push_back(part_at);
      state.hidden_lines.insert(part_at);
      note_rewritten_line(part, part.substr(0, kKey), part_at, state);  // once the lines are ended
      judge_line(part, part_at, 0, state, report, /*hidden=*/true);
    }
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

void one_line(std::string_view line, std::uint64_t at, long feeds, PassState& state,
              Findings& report) {
  if (saved_encoded(line, at, state, report)) return;
  note_first_line(line, at, state);
  if (at == 1 && line.starts_with("\xEF\xBB\xBF")) {
    line.remove_prefix(3);
    note_rewritten_line(line, line.substr(0, kKey), at, state);  // once the mark is taken off
  }
  judge_line(line, at, feeds, state, report);
}

// `hidden`: a line an editor shows within a line the door reads, never compared by the door.
void judge_line(std::string_view line, std::uint64_t at, long feeds, PassState& state,
                Findings& report, bool hidden) {
  const std::uint32_t number = at > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(at);
  const std::uint32_t stamp = door_record_stamp(line);
  state.recent_lines[number % PassState::kRecentLines] = number;
  state.recent_stamps[number % PassState::kRecentLines] = stamp;
  const std::size_t text = stamp == 0 ? 0 : std::hash<std::string_view>{}(line);
  state.recent_texts[number % PassState::kRecentLines] = text;
  std::optional<std::uint64_t> dashed = dashed_phone(line);
  if (dashed && number > PhoneLineIndex::kMostLines) dashed.reset();
  if (dashed && feeds == 0 && state.host_dashed) {
    wait_for_slot(line, *dashed, at, number, stamp, hidden, state, report);
    return;
  }
  let_waiting_through(state, report);
  end_duplicates_before(line, at, state, report);
  if (feeds > 0) {
    if (joined_lines(line, at, static_cast<std::size_t>(feeds), state, report)) {
      judge_parts(line, at, state, report);
      return;
    }
    // Only lines of CRs follow its LFs: the door's own line end after an LF.
    for (std::uint64_t part = 1; part <= static_cast<std::uint64_t>(feeds); ++part) {
      empty_line(at + part, state);
    }
  }
  if (in_other_form(line, at, state)) {
    // Its digits are still looked for in the other lines' phones.
    same_digits(line, number, at, dashed, state, report);
    return;
  }
  if (is_dead_record(line, stamp)) {
    dead_record(at, state);
    return;
  }
  if (line.size() < kKey) {
    short_line(line, at, state, report);
    return;
  }
  if (duplicate_key(line, at, number, stamp, text, dashed, hidden, state, report)) return;
  placeholder_phone(line, leading_phone(line), at, state, report);
  same_digits(line, number, at, dashed, state, report);
}

// The lines of the register's other spelling, numbered from `at` on as they will stand once
// joined after the register's own: those in another form than the host's are counted for the
// rewrite that follows the join, which then takes them too.
void other_spelling_forms(textio::host::Host& system, const std::string& path, std::uint64_t at,
                          PassState& state) {
  namespace host = textio::host;
  host::OpenFile file;
  if (!open_disk_file_to_read(system, path, &file)) return;
  constexpr std::size_t kBlock = 65536;
  std::string block(kBlock, '\0');
  std::string line;
  auto one = [&] {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    in_other_form(line, at++, state);
    line.clear();
  };
  for (std::size_t got = 0;
       system.read_file(file.handle, block.data(), block.size(), &got) == host::kSuccess &&
       got > 0;) {
    for (const char c : std::string_view(block.data(), got)) {
      if (c == '\n') {
        one();
      } else if (line.size() < textio::kMaxCollected) {
        line += c;
      }
    }
  }
  if (!line.empty()) one();
  system.close_file(file.handle);
}

// --- the findings of the whole file ------------------------------------------------------

void other_forms(const PassState& state, Findings& report) {
  const HostForm& host = *state.host;
  for (const PassState::OtherForm& other : state.other_forms) {
    if (other.count == 0) continue;
    const bool one = other.count == 1;
    report.add_line(where(other.first),
                    std::to_string(other.count) + (one ? " record begins" : " records begin") +
                        " with a phone written " + other.form + " (as " + quoted(other.example) +
                        "), not as the host writes it, " + host.form +
                        (host.seen_in.empty() ? " as most hosts do" : " (" + host.seen_in + ")") +
                        ": the door compares text, so " +
                        (one ? "it never catches" : "none of them catches") +
                        " a caller whose phone the host gives",
                    "with no node running the door, write their phones as " + host.form + " (" +
                        rewrite_phone_form(state.file, other.form, host.form) + ")",
                    Kind::problem);
  }
}

void dead_records(const PassState& state, Findings& report) {
  if (state.dead_records == 0) return;
  report.add_line(where(state.first_dead),
                  std::to_string(state.dead_records) +
                      (state.dead_records == 1 ? " record" : " records") +
                      " the door wrote for a home phone that is not 12 characters, the first "
                      "here: no caller's phone ever equals its first 12 characters, so none of "
                      "them catches anyone",
                  "have the host write home phones as nnn-nnn-nnnn, and write these records' "
                  "phones that way where their digits are known",
                  Kind::hint);
}

void end_mark_before_end(ReadWatch& reading, std::uint64_t at, const std::string& file,
                         Findings& report) {
  const ReadWatch::AfterEndOfData after = reading.after_end_of_data();
  if (after.bytes <= 1) return;  // a last byte 26, as some editors write: harmless
  const std::uint64_t lines = std::max(after.line_feeds, after.carriage_returns);
  report.add_line(
      where(at),
      "a byte 26 (Ctrl-Z) here ends the register for the door: the " +
          std::to_string(after.bytes - 1) + " bytes after it (about " + std::to_string(lines) +
          (lines == 1 ? " line" : " lines") +
          ") are never compared, and the door stops rather than add a record where no "
          "scan would read it whole",
      "with no node running the door, take the byte out (" + remove_end_marks(file) + ")");
}

// `feeds`: the LFs alone in the line, each of which begins an editor's line of its own, so that
// the sample ends on the line that reaches kSampleLines, which need not begin there.
void size_index(std::string_view line, std::uint64_t at, long feeds, PassState& state) {
  if (at > kSampleLines) return;
  state.sample_bytes += line.size() + 2;  // and its CR LF
  const std::uint64_t last = at + static_cast<std::uint64_t>(feeds);
  if (last < kSampleLines) return;
  const std::uint64_t lines = state.file_bytes / (state.sample_bytes / last);
  state.phone_keys.reserve(static_cast<std::size_t>(lines + lines / 16));
}

}  // namespace

void check_register_lines(textio::Run& run, Report& whole_report, FirstLines& first_lines,
                          const HostForm& host, const std::string& file,
                          const std::string& host_path, const std::optional<JoinAfter>& join) {
  Findings report(whole_report);
  PassState state;
  state.file = file;
  state.first_lines = &first_lines;
  state.host = &host;
  state.host_dashed = host.form == "nnn-nnn-nnnn";
  std::uint64_t at = 1;
  // A run of its own for the read, on a view of the check's host that sees what the door's
  // reader passes over.
  ReadWatch watch(run.host());
  textio::Run reading(watch);
  const std::optional<FailureSeen> failure = failure_of([&] {
    each_line(
        reading, kRegisterName, kRegisterRole, at,
        [&] {
          state.file_bytes = watch.size_at_open();
          // Said first: every command below numbers the lines as the door reads them.
          if (kSystem == System::posix &&
              ends_lines_with_cr_alone(first_bytes(run.host(), host_path))) {
            report.add_line(where(1),
                            "its lines end with CR alone: the door reads each as a line, but sed "
                            "and most editors see them as one, so the commands below would miss "
                            "their lines",
                            "with no node running the door, end each with CR LF first (" +
                                end_lines_with_line_feeds(file) + ")",
                            Kind::hint);
          }
        },
        [&](std::string_view line, long feeds) {
          one_line(line, at, feeds, state, report);
          size_index(line, at, feeds, state);
        },
        [&] {
          let_waiting_through(state, report);
          end_duplicates(state, report);
          if (!state.utf16) end_mark_before_end(watch, at, state.file, report);
        });
  });
  let_waiting_through(state, report);
  end_duplicates(state, report);
  if (failure) {
    // The door's scan stops at this line on every run that reaches it.
    const bool too_long = failure->number == textio::kIllegalFunctionCall ||
                          failure->number == textio::kOutOfStringSpace;
    report.add_line(where(at),
                    "reading the register here, " + stops_with(failure->number) + " on every run",
                    // Lines ended by LF alone may have made it; what is still that long after
                    // they are ended holds no record.
                    too_long ? "a line of 32,767 characters or more: with no node running the "
                               "door, end every line with CR LF, drop empty ones and remove any "
                               "line still that long (" +
                                   mend_register_long_lines(state.file) + ")"
                             : action_for_failure(failure->number));
  }
  if (join) {
    report.add_line(join->finding.where, join->finding.problem, join->finding.action,
                    join->finding.kind);
  }
  if (!failure && !state.utf16) {
    if (join) other_spelling_forms(run.host(), join->other_path, at, state);
    other_forms(state, report);
    dead_records(state, report);
  }
  settle_kinds(state, report);
  report.say_held();
}

}  // namespace door::check
