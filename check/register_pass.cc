#include "check/register_pass.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <optional>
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

// Takes line `at` out, as an editor numbers it, only if it still begins as it does now.
// `line`: the line's text, or as much of its start as is known.
std::string remove_line_advice(std::uint64_t at, std::string_view line, PassState& state) {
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
bool joined_lines(std::string_view line, std::uint64_t at, std::size_t feeds,
                  const PassState& state, Report& report) {
  const std::size_t hidden = hidden_records(line);
  if (hidden == 0) return false;
  const std::uint64_t last = at + feeds;
  report.add_line(where(at),
                  lines_text(at, last) +
                      " are joined by line ends of LF alone: the door reads them as one line and "
                      "compares only its first 12 characters, so " +
                      std::to_string(hidden) + (hidden == 1 ? " record" : " records") +
                      " after line " + std::to_string(at) + " never catch",
                  mend_line_ends_advice(state.file));
  return true;
}

void short_line(std::string_view line, std::uint64_t at, PassState& state, Report& report) {
  // The mark alone catches no caller; taken off, it leaves this empty line.
  if (line.empty() && at == 1 && state.mark_alone) {
    report.add_line(where(at),
                    "once the mark is taken off, the line is empty, which catches every caller "
                    "without a home phone",
                    mend_line_ends_advice(state.file), Kind::hint);
    return;
  }
  if (line.empty()) {
    report.add_line(where(at),
                    "the line is empty: it catches only a caller whose home phone is empty",
                    mend_line_ends_advice(state.file));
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

// Two lines with one key: only the first is ever reached. Two of the door's own records of one
// minute are the two nodes' race of one phone, not a hand edit.
bool duplicate_key(std::string_view line, std::uint64_t at, std::uint32_t number,
                   std::uint32_t stamp, std::size_t text,
                   const std::optional<std::uint64_t>& dashed, PassState& state, Report& report) {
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
  const std::size_t recent = first % PassState::kRecentLines;
  if (stamp != 0 && state.recent_lines[recent] == first && state.recent_stamps[recent] == stamp &&
      state.recent_texts[recent] != text) {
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
  report.add_line(
      where(at),
      "the same first 12 characters " + quoted(key) + " as line " + std::to_string(first) +
          ": only line " + std::to_string(first) + " ever catches",
      "remove this line if it was added by hand " + remove_line_advice(at, key, state), Kind::hint);
  return true;
}

// `phone`: leading_phone(line), which a dashed key is whole.
void placeholder_phone(std::string_view line, std::string_view phone, std::uint64_t at,
                       PassState& state, Report& report) {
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
                 const std::optional<std::uint64_t>& dashed, PassState& state, Report& report) {
  std::uint32_t first = 0;
  constexpr std::uint64_t kTenDigits = 10'000'000'000ull;  // phone_digits' leading 1
  // A dashed key is looked up only among the other forms' digits, which most registers lack.
  if (dashed && state.other_phones.size() == 0) return;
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
  if (dashed) {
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
void dashed_line(const PassState::Waiting& line, PassState& state, Report& report) {
  const std::string_view key(line.key.data(), line.key.size());
  const std::optional<std::uint64_t> dashed = line.digits;
  if (duplicate_key(key, line.at, line.number, line.stamp, line.text, dashed, state, report)) {
    return;
  }
  placeholder_phone(key, key, line.at, state, report);
  same_digits(key, line.number, line.at, dashed, state, report);
}

void let_waiting_through(PassState& state, Report& report) {
  for (; state.waiting_count > 0; --state.waiting_count) {
    dashed_line(state.waiting[state.first_waiting], state, report);
    state.first_waiting = (state.first_waiting + 1) % PassState::kWaiting;
  }
}

void wait_for_slot(std::string_view line, std::uint64_t digits, std::uint64_t at,
                   std::uint32_t number, std::uint32_t stamp, PassState& state, Report& report) {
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
bool saved_encoded(std::string_view line, std::uint64_t at, PassState& state, Report& report) {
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
  report.add_line(where(at),
                  "the register is saved as " + std::string(encoding) +
                      (state.utf16 ? ": the door reads its bytes as they are, so no line begins "
                                     "with a phone and no record catches"
                                   : ": the first line begins with its three bytes, so that "
                                     "record never catches"),
                  "with no node running the door, " + save_as_plain_text(state.file, state.utf16));
  return state.utf16;
}

void one_line(std::string_view line, std::uint64_t at, long feeds, PassState& state,
              Report& report) {
  if (saved_encoded(line, at, state, report)) return;
  const std::uint32_t number = at > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(at);
  note_first_line(line, at, state);
  if (at == 1 && line.starts_with("\xEF\xBB\xBF")) {
    line.remove_prefix(3);
    note_rewritten_line(line, line.substr(0, kKey), at, state);  // once the mark is taken off
  }
  const std::uint32_t stamp = door_record_stamp(line);
  state.recent_lines[number % PassState::kRecentLines] = number;
  state.recent_stamps[number % PassState::kRecentLines] = stamp;
  const std::size_t text = stamp == 0 ? 0 : std::hash<std::string_view>{}(line);
  state.recent_texts[number % PassState::kRecentLines] = text;
  std::optional<std::uint64_t> dashed = dashed_phone(line);
  if (dashed && number > PhoneLineIndex::kMostLines) dashed.reset();
  if (dashed && feeds == 0 && state.host_dashed) {
    wait_for_slot(line, *dashed, at, number, stamp, state, report);
    return;
  }
  let_waiting_through(state, report);
  if (feeds > 0 && joined_lines(line, at, static_cast<std::size_t>(feeds), state, report)) return;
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
  if (duplicate_key(line, at, number, stamp, text, dashed, state, report)) return;
  placeholder_phone(line, leading_phone(line), at, state, report);
  same_digits(line, number, at, dashed, state, report);
}

// --- the findings of the whole file ------------------------------------------------------

void other_forms(const PassState& state, Report& report) {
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

void dead_records(const PassState& state, Report& report) {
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
                         Report& report) {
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

void check_register_lines(textio::Run& run, Report& report, FirstLines& first_lines,
                          const HostForm& host, const std::string& file) {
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
        reading, kRegisterName, kRegisterRole, at, [&] { state.file_bytes = watch.size_at_open(); },
        [&](std::string_view line, long feeds) {
          one_line(line, at, feeds, state, report);
          size_index(line, at, feeds, state);
        },
        [&] {
          let_waiting_through(state, report);
          if (!state.utf16) end_mark_before_end(watch, at, state.file, report);
        });
  });
  let_waiting_through(state, report);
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
    return;
  }
  if (state.utf16) return;
  other_forms(state, report);
  dead_records(state, report);
}

}  // namespace door::check
