// twincatch-check against the door itself, on boards nobody picked: each board is a clean one
// with one to three sysop mistakes drawn at random, and every claim the check makes about it is
// tried with the door's own runs on a copy:
//
//   - "no problem": a new phone in the host's form is recorded and a second account with it is
//     caught (and in lockout mode listed), every phone on file is caught when the host gives it,
//     a returning caller is not caught by their own record, and no run fails;
//   - each problem: one of those fails because of the file it is about (a run that stops on it,
//     or on a file the configuration names before it; a caller caught or let through wrongly
//     by the register, the drop file or the configuration; a catch's files left unreached), or
//     a file the host reads is wrong;
//   - the advice, every command run in the order printed: each runs, the findings it was given
//     for are gone, none is added, every phone that caught still catches, and the mended board's
//     own claims hold;
//   - the check changes no byte of the board.
//
// A broken claim names the seed that makes the board again: TWINCATCH_BOARDS_SEED=<seed>
// TWINCATCH_BOARDS=1 reruns just that board. scripts/broken-boards runs more rounds, and with
// --wine runs them on the Windows build under wine.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/node.h"
#include "tests/support/rows.h"

namespace twincatch_test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kBoardUser = 65534;  // the BBS user the door runs as, when the tests run as root

// --- the board as the sysop meant it, and as it is ------------------------------------------

// The same draws on every machine: the generator's own arithmetic, no library distribution.
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }

 private:
  std::uint64_t state_;
};

// How a file's bytes are laid out when it is written.
struct Style {
  std::string line_end = "\r\n";
  std::set<std::size_t> lf_lines;  // lines that end with LF alone whatever line_end says
  bool last_line_end = true;
  bool byte_order_mark = false;               // UTF-8's EF BB BF first
  int utf16 = 0;                              // 1: UTF-16 LE, 2: UTF-16 BE, each with its mark
  std::optional<std::size_t> end_mark_after;  // a byte 26 after this many lines
};

std::string laid_out(const std::vector<std::string>& lines, const Style& style) {
  std::string bytes;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (style.end_mark_after && *style.end_mark_after == i) bytes += '\x1A';
    bytes += lines[i];
    if (i + 1 < lines.size() || style.last_line_end) {
      bytes += style.lf_lines.count(i) ? "\n" : style.line_end;
    }
  }
  if (style.end_mark_after && *style.end_mark_after >= lines.size()) bytes += '\x1A';
  if (style.byte_order_mark && style.utf16 == 0) bytes = "\xEF\xBB\xBF" + bytes;
  if (style.utf16 != 0) {
    std::string wide = style.utf16 == 1 ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : bytes) {
      // CP437's e acute as an editor saves it; the other bytes these boards hold are ASCII.
      const char unit = c == '\x82' ? '\xE9' : c;
      if (style.utf16 == 1) {
        wide += unit;
        wide += '\0';
      } else {
        wide += '\0';
        wide += unit;
      }
    }
    bytes = wide;
  }
  return bytes;
}

// A phone's form: each 'n' a digit.
std::string in_form(const std::string& form, const std::string& digits) {
  std::size_t wanted = 0;
  for (const char c : form) wanted += c == 'n';
  std::string given = digits;
  if (wanted == given.size() + 1) given = "1" + given;  // the leading 1 of a long-distance form
  std::string phone;
  std::size_t next = 0;
  for (const char c : form) {
    if (c != 'n') {
      phone += c;
    } else {
      phone += next < given.size() ? given[next++] : '0';
    }
  }
  return phone;
}

constexpr const char* kDashes = "nnn-nnn-nnnn";

struct Board {
  std::vector<std::string> register_lines;
  Style register_style;
  std::vector<std::string> config_entries = {"DOOR.SYS", "CAUGHT.TXT", "LOCKOUT.LST", "", "Y", "",
                                             ""};
  // How the entries are written: one per line, or on one line with commas; quoted or not.
  bool config_commas = false;
  bool config_quoted = false;
  Style config_style;
  std::vector<std::string> drop_lines;  // 52 or more, as the host writes them
  Style drop_style;
  std::string host_form = kDashes;              // how the host writes every caller's phone
  std::optional<std::string> host_fixed_phone;  // a host that writes one phone for everybody
  bool drop_file_present = true;                // absent: checked between calls
  std::map<std::string, std::string> other_files = {
      {"caught.log",
       "ANNA LEIGH a.k.a., ANNIE using 972-555-0101 got caught on 03-07 at 14:05\r\n"},
      {"LOCKOUT.LST", "ANNA LEIGH\r\nANNIE\r\n"}};
  std::set<std::string> missing;           // files of the clean board taken away
  std::set<std::string> read_only;         // files the door's user may read only
  std::set<std::string> theirs;            // files another user (root) owns, readable by the door's
  bool folder_read_only = false;           // the node's folder, which the door's user may not write
  std::string notice_path = "CAUGHT.TXT";  // where the host shows the notice from
  // What the sysop has on file and means to catch: the ten digits of each phone.
  std::vector<std::string> on_file = {"9725550101", "8175550199", "4695550142"};
  bool lockout_wanted = true;
  bool host_file_wrong = false;  // a file the host reads holds what it should not
  bool returning_caller =
      false;  // the drop file's caller has called before: their record is on file
  std::vector<std::string> mistakes;
};

std::vector<std::string> lines_of(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

Board clean_board() {
  Board board;
  board.register_lines = {"972-555-0101 ANN LEE of PLANO, TX at 09:03 on 01-01",
                          "817-555-0199 BOB ROE of FORT WORTH, TX at 14:05 on 03-07",
                          "469-555-0142 CARL DIAZ of IRVING, TX at 11:30 on 02-14"};
  board.drop_lines = lines_of(testdata("check/clean/DOOR.SYS"));
  board.drop_lines[15] = "1";  // a first call: the door runs from the host's new-user event
  return board;
}

std::string config_bytes(const Board& board) {
  std::vector<std::string> entries = board.config_entries;
  if (board.config_quoted) {
    for (std::string& entry : entries) entry = "\"" + entry + "\"";
  }
  if (!board.config_commas) return laid_out(entries, board.config_style);
  std::string joined;
  for (std::size_t i = 0; i < entries.size(); ++i) joined += (i ? "," : "") + entries[i];
  return laid_out({joined}, board.config_style);
}

// The drop file the host writes for a caller, in the host's own way.
std::string drop_file_for(const Board& board, const std::string& name, const std::string& phone,
                          const std::string& times_on) {
  std::vector<std::string> lines = board.drop_lines;
  lines[9] = name;
  lines[11] = board.host_fixed_phone.value_or(phone);
  lines[15] = times_on;
  return laid_out(lines, board.drop_style);
}

// Every file of the board, by its name in the node.
std::map<std::string, std::string> files_of(const Board& board) {
  std::map<std::string, std::string> files = board.other_files;
  files["numbers.dat"] = laid_out(board.register_lines, board.register_style);
  files["door.cfg"] = config_bytes(board);
  if (board.drop_file_present) files["DOOR.SYS"] = laid_out(board.drop_lines, board.drop_style);
  for (const std::string& name : board.missing) files.erase(name);
  return files;
}

// The Windows build under wine (scripts/broken-boards --wine): TWINCATCH_BOARDS_WINE names wine
// and TWINCATCH_BOARDS_WINDOWS the folder of the Windows programs; the door and the check are
// those, every advice command runs with cmd /c, and the board's files keep this user's.
std::string wine() {
  const char* wine = std::getenv("TWINCATCH_BOARDS_WINE");
  return wine == nullptr ? "" : wine;
}
bool on_wine() { return !wine().empty(); }

// What every wine run takes from this one's environment: the prefix and wine's settings.
std::vector<std::string> wine_environment() {
  std::vector<std::string> entries;
  for (const char* name : {"WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES", "LC_ALL", "HOME"}) {
    if (const char* value = std::getenv(name)) entries.push_back(std::string(name) + "=" + value);
  }
  return entries;
}

// The Windows program of a POSIX one of this build, by its name.
std::string windows_program(const std::string& binary) {
  const char* folder = std::getenv("TWINCATCH_BOARDS_WINDOWS");
  return std::string(folder == nullptr ? "" : folder) + "/" + fs::path(binary).filename().string() +
         ".exe";
}

// A host path as the Windows programs show it: wine's drive Z: is the host's root.
std::string windows_path(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return "Z:" + path;
}

std::string without_cr(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// Root's boards are the BBS user's and its runs that user's, so that modes bind (not under
// wine, which keeps this user's files and needs this user's prefix).
bool as_root() { return ::geteuid() == 0 && !on_wine(); }

// --- the sysop's mistakes ---------------------------------------------------------------------

const std::vector<std::string> kOtherForms = {"nnn/nnn-nnnn",   "nnn.nnn.nnnn",   "nnn nnn nnnn",
                                              "(nnn)nnn-nnnn",  "(nnn) nnn-nnnn", "nnnnnnnnnn",
                                              "1-nnn-nnn-nnnn", "1nnnnnnnnnn"};

// A phone no record of the board has yet: two mistakes that drew one phone would be one record
// twice, and a register that is never read would lose nothing.
std::string fresh_digits(Draw& draw, const Board& board) {
  for (;;) {
    const std::string digits = "31255502" + std::to_string(10 + draw.below(90));
    if (std::find(board.on_file.begin(), board.on_file.end(), digits) == board.on_file.end()) {
      return digits;
    }
  }
}

std::size_t somewhere(Draw& draw, const Board& board) {
  return draw.below(board.register_lines.size() + 1);
}

struct Mistake {
  std::string name;
  std::function<void(Board&, Draw&)> make;
};

std::vector<Mistake> mistakes() {
  std::vector<Mistake> all = {
      // The register's bytes.
      {"register saved with a byte-order mark",
       [](Board& b, Draw&) { b.register_style.byte_order_mark = true; }},
      {"register saved as UTF-16",
       [](Board& b, Draw& d) { b.register_style.utf16 = 1 + static_cast<int>(d.below(2)); }},
      {"register name in CP437",
       [](Board& b, Draw& d) {
         // The name, wherever the phone before it ends: a phone holds no letter.
         std::string& line = b.register_lines[d.below(b.register_lines.size())];
         const std::size_t name = line.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
         if (name == std::string::npos || line.size() <= name + 3) return;
         // The returning caller's own record: the host writes their name the same way.
         std::string& caller = b.drop_lines[9];
         if (b.returning_caller && line.compare(name, caller.size() + 4, caller + " of ") == 0) {
           caller.replace(0, 3, "JOS\x82");
         }
         line.replace(name, 3, "JOS\x82");
       }},
      {"register lines ended by LF", [](Board& b, Draw&) { b.register_style.line_end = "\n"; }},
      {"register lines ended by CR", [](Board& b, Draw&) { b.register_style.line_end = "\r"; }},
      {"register line ended by LF",
       [](Board& b, Draw& d) {
         b.register_style.lf_lines.insert(d.below(b.register_lines.size()));
       }},
      {"register without its last line end",
       [](Board& b, Draw&) { b.register_style.last_line_end = false; }},
      {"register byte 26 at its end",
       [](Board& b, Draw&) { b.register_style.end_mark_after = b.register_lines.size(); }},
      {"register byte 26 inside",
       [](Board& b, Draw& d) {
         b.register_style.end_mark_after = 1 + d.below(b.register_lines.size() - 1);
       }},
      // Records.
      {"register record in another form",
       [](Board& b, Draw& d) {
         const std::string digits = fresh_digits(d, b);
         const std::string phone = in_form(kOtherForms[d.below(kOtherForms.size())], digits);
         b.register_lines.insert(
             b.register_lines.begin() + somewhere(d, b),
             phone + (d.chance(50) ? " DAN FOX of AUSTIN, TX at 10:00 on 04-01" : " DAN FOX"));
         b.on_file.push_back(digits);
       }},
      {"register migrated in another form",
       [](Board& b, Draw& d) {
         const std::string form = kOtherForms[d.below(kOtherForms.size())];
         for (std::string& line : b.register_lines) {
           std::string digits;
           for (std::size_t i = 0; i < 12; ++i) {
             if (line[i] >= '0' && line[i] <= '9') digits += line[i];
           }
           if (digits.size() == 10 && line[3] == '-')
             line = in_form(form, digits) + line.substr(12);
         }
       }},
      {"register record by hand",
       [](Board& b, Draw& d) {
         const std::string digits = fresh_digits(d, b);
         b.register_lines.insert(b.register_lines.begin() + somewhere(d, b),
                                 in_form(kDashes, digits) + " SUE");
         b.on_file.push_back(digits);
       }},
      {"register duplicate",
       [](Board& b, Draw& d) {
         std::string line = b.register_lines[d.below(b.register_lines.size())];
         if (d.chance(30) && line.size() > 12) {
           std::string digits;
           for (std::size_t i = 0; i < 12; ++i) {
             if (line[i] >= '0' && line[i] <= '9') digits += line[i];
           }
           if (digits.size() == 10) {
             line = in_form(kOtherForms[d.below(kOtherForms.size())], digits) + " again";
           }
         } else if (d.chance(50)) {
           line = line.substr(0, 12) + " again";
         }
         b.register_lines.insert(b.register_lines.begin() + somewhere(d, b), line);
       }},
      {"register line too long",
       [](Board& b, Draw& d) {
         b.register_lines.insert(b.register_lines.begin() + somewhere(d, b),
                                 std::string(40000, '9'));
       }},
      {"register long note",
       [](Board& b, Draw& d) {
         std::string& line = b.register_lines[d.below(b.register_lines.size())];
         line += " " + std::string(300, 'x');
       }},
      {"register empty line",
       [](Board& b, Draw& d) {
         b.register_lines.insert(b.register_lines.begin() + somewhere(d, b), "");
       }},
      {"register old spelling beside it",
       [](Board& b, Draw& d) {
         const std::string digits = fresh_digits(d, b);
         // Drawn twice, the old register holds both records.
         b.other_files["NUMBERS.DAT"] += in_form(kDashes, digits) + " OLD CALLER\r\n";
         b.on_file.push_back(digits);
       }},
      {"register missing",
       [](Board& b, Draw&) {
         b.missing.insert("numbers.dat");
         b.on_file.clear();  // its records went with it
       }},
      // The configuration.
      {"configuration on one line with commas", [](Board& b, Draw&) { b.config_commas = true; }},
      {"configuration quoted", [](Board& b, Draw&) { b.config_quoted = true; }},
      {"configuration of six entries", [](Board& b, Draw&) { b.config_entries.pop_back(); }},
      {"configuration with a comma in a path",
       [](Board& b, Draw&) { b.config_entries[2] = "LOCK,OUT.LST"; }},
      {"configuration with a byte-order mark",
       [](Board& b, Draw&) { b.config_style.byte_order_mark = true; }},
      {"configuration saved as UTF-16", [](Board& b, Draw&) { b.config_style.utf16 = 1; }},
      {"configuration lines ended by LF", [](Board& b, Draw&) { b.config_style.line_end = "\n"; }},
      {"configuration lockout flag YES",
       [](Board& b, Draw&) {
         b.config_entries[4] = "YES";
         b.lockout_wanted = true;  // what a sysop who writes YES means
       }},
      {"configuration lockout flag with blanks",
       [](Board& b, Draw&) {
         b.config_entries[4] = "  Y  ";
         b.lockout_wanted = true;  // what a sysop who writes Y means
       }},
      {"configuration lockout off",
       [](Board& b, Draw&) {
         b.config_entries[4] = "N";
         b.lockout_wanted = false;
       }},
      {"configuration drop file mistyped",
       [](Board& b, Draw&) { b.config_entries[0] = "DOR.SYS"; }},
      {"configuration notice name longer than 8.3",
       [](Board& b, Draw&) {
         b.config_entries[1] = "CAUGHTNOW.TXT";
         b.host_file_wrong = true;  // the host shows CAUGHTNOW.TXT, the door writes CAUGHTNO.TXT
       }},
      // The lockout list.
      {"lockout entry with a pattern character",
       [](Board& b, Draw& d) {
         const char marks[] = {'!', ';', '~', '*', '?'};
         b.other_files["LOCKOUT.LST"] +=
             std::string("BAD") + marks[d.below(5)] + "NAME\r\nALIAS\r\n";
         b.host_file_wrong = true;
       }},
      {"lockout list missing", [](Board& b, Draw&) { b.missing.insert("LOCKOUT.LST"); }},
      // Folders whose names share one 8.3 form, the notice in one of them by its full name, or
      // by a name mistyped after its eighth character.
      {"8.3 twins on the notice's path",
       [](Board& b, Draw& d) {
         b.other_files["twincatch-node1/NODE.TXT"] = "node 1\r\n";
         b.other_files["twincatch-node2/NODE.TXT"] = "node 2\r\n";
         b.notice_path =
             std::string(d.chance(50) ? "twincatch-node1" : "twincatch-node2") + "/CAUGHT.TXT";
         b.config_entries[1] = b.notice_path;
       }},
      {"8.3 twins, the notice's folder mistyped",
       [](Board& b, Draw&) {
         b.other_files["twincatch-node1/NODE.TXT"] = "node 1\r\n";
         b.other_files["twincatch-node2/NODE.TXT"] = "node 2\r\n";
         b.notice_path = "twincatch-node1/CAUGHT.TXT";
         b.config_entries[1] = "twincatch-nodeX/CAUGHT.TXT";
       }},
      // The catch log.
      {"catch log missing", [](Board& b, Draw&) { b.missing.insert("caught.log"); }},
      // The drop file.
      {"drop file between calls", [](Board& b, Draw&) { b.drop_file_present = false; }},
      {"drop file lines ended by LF", [](Board& b, Draw&) { b.drop_style.line_end = "\n"; }},
      {"drop file with a byte-order mark",
       [](Board& b, Draw&) { b.drop_style.byte_order_mark = true; }},
      {"drop file saved as UTF-16", [](Board& b, Draw&) { b.drop_style.utf16 = 1; }},
      {"drop file of 51 lines", [](Board& b, Draw&) { b.drop_lines.pop_back(); }},
      {"drop file of 53 lines", [](Board& b, Draw&) { b.drop_lines.push_back("0"); }},
      {"host writes phones in another form",
       [](Board& b, Draw& d) {
         const std::vector<std::string> forms = {"(nnn)nnn-nnnn", "nnnnnnnnnn",    "nnn nnn nnnn",
                                                 "nnn.nnn.nnnn",  "nnn-nnn-nnnn ", "nnn/nnn-nnnn"};
         b.host_form = forms[d.below(forms.size())];
         b.host_fixed_phone.reset();  // each caller's own phone, in the host's form
         b.drop_lines[11] = in_form(b.host_form, "2145550134");
       }},
      {"host writes one phone for everybody",
       [](Board& b, Draw&) {
         b.host_fixed_phone = "123-456-7890";
         b.drop_lines[11] = *b.host_fixed_phone;
       }},
      {"door run at every logon",
       [](Board& b, Draw& d) {
         // The drop file's caller, whose first call the door recorded as the host wrote it.
         const std::string& phone = b.drop_lines[11];
         b.register_lines.insert(
             b.register_lines.begin() + somewhere(d, b),
             phone + " " + b.drop_lines[9] + " of " + b.drop_lines[10] + " at 08:00 on 01-05");
         std::string digits;
         for (const char c : phone) {
           if (c >= '0' && c <= '9') digits += c;
         }
         // A phone the host writes for everybody is nobody's to catch.
         if (digits.size() == 10 && !b.host_fixed_phone) b.on_file.push_back(digits);
         b.drop_lines[15] = std::to_string(2 + d.below(6));
         b.returning_caller = true;
       }},
  };
  // The drop files the hosts write, as they write them.
  for (const char* host :
       {"synchronet/DOOR.SYS", "wwiv/door.sys", "mystic/DOOR.SYS", "enigma/DOOR.SYS",
        "synchronet-3.22-running/DOOR.SYS", "wwiv-5.9-running/door.sys"}) {
    all.push_back({std::string("drop file from ") + host, [host](Board& b, Draw&) {
                     const std::string bytes = testdata(std::string("hosts/") + host);
                     const std::vector<std::string> before = b.drop_lines;
                     b.drop_lines = lines_of(bytes);
                     b.drop_style.line_end =
                         bytes.find("\r\n") == std::string::npos ? "\n" : "\r\n";
                     const std::optional<std::string> fixed_before = b.host_fixed_phone;
                     b.host_fixed_phone.reset();
                     if (b.drop_lines[11] == "123-456-7890") b.host_fixed_phone = b.drop_lines[11];
                     b.host_form = b.drop_lines[11];
                     for (char& c : b.host_form) {
                       if (c >= '0' && c <= '9') c = 'n';
                     }
                     if (!b.returning_caller) {
                       b.drop_lines[15] = "1";
                       return;
                     }
                     // The caller who has called before stays the caller, in this host's file.
                     b.drop_lines[9] = before[9];
                     b.drop_lines[10] = before[10];
                     b.drop_lines[11] = before[11];
                     b.drop_lines[15] = before[15];
                     // This caller's phone as recorded, written as the host wrote it then.
                     b.host_fixed_phone = fixed_before;
                     b.host_form = before[11];
                     for (char& c : b.host_form) {
                       if (c >= '0' && c <= '9') c = 'n';
                     }
                   }});
  }
  if (as_root()) {
    // Modes bind only another user than root: the door runs as the board's user.
    for (const char* name : {"numbers.dat", "caught.log", "LOCKOUT.LST"}) {
      all.push_back({std::string(name) + " read-only",
                     [name](Board& b, Draw&) { b.read_only.insert(name); }});
      all.push_back({std::string(name) + " owned by root",
                     [name](Board& b, Draw&) { b.theirs.insert(name); }});
    }
    all.push_back({"folder read-only", [](Board& b, Draw&) { b.folder_read_only = true; }});
  }
  return all;
}

// Mistakes whose boards still break a claim of the check: a board with one of them is tried only
// with TWINCATCH_BOARDS_ALL=1 (scripts/broken-boards --all), so that every CI run proves what
// is mended and shows no less; the others are counted as left out.
// One mistake a line, as they are taken off one by one.
// clang-format off
const std::set<std::string> kNotYetMended = {
};
// clang-format on

bool all_mistakes() {
  const char* all = std::getenv("TWINCATCH_BOARDS_ALL");
  return all != nullptr && std::string(all) == "1";
}

// TWINCATCH_BOARDS_ONLY=<text>: only the boards that draw a mistake whose name holds the text are
// tried, that mistake even when it is not yet mended, so that one kind can be looked at alone.
std::string only_mistake() {
  const char* only = std::getenv("TWINCATCH_BOARDS_ONLY");
  return only == nullptr ? "" : only;
}

// Whether the board is tried in this round, and if not, whether it counts as left out.
bool tried(const Board& board, bool& left_out) {
  const std::string only = only_mistake();
  left_out = false;
  auto asked = [&](const std::string& m) {
    return !only.empty() && m.find(only) != std::string::npos;
  };
  if (!only.empty() && std::none_of(board.mistakes.begin(), board.mistakes.end(), asked)) {
    return false;  // another kind's board: not counted at all
  }
  if (all_mistakes()) return true;
  left_out = std::any_of(board.mistakes.begin(), board.mistakes.end(),
                         [&](const std::string& m) { return kNotYetMended.count(m) && !asked(m); });
  return !left_out;
}

// The board of a seed, drawn from every mistake, so that a seed names one board whatever is
// mended (for the mistakes of this file as they stand).
Board board_of_seed(std::uint64_t seed) {
  Draw draw(seed);
  Board board = clean_board();
  const std::vector<Mistake> all = mistakes();
  const std::size_t count = 1 + draw.below(3);
  for (std::size_t i = 0; i < count; ++i) {
    const Mistake& mistake = all[draw.below(all.size())];
    mistake.make(board, draw);
    board.mistakes.push_back(mistake.name);
  }
  if (board.missing.count("numbers.dat")) board.on_file.clear();  // no record is on file
  return board;
}

// --- runs on a copy ------------------------------------------------------------------------

struct FileState {
  std::string bytes;
  mode_t mode = 0644;
  bool theirs = false;  // owned by another user than the door's
};
// The node's folder itself, in a Disk, when the door's user may not write it.
constexpr const char* kFolder = ".";
using Disk = std::map<std::string, FileState>;

Disk disk_of(const Board& board) {
  Disk disk;
  for (const auto& [name, bytes] : files_of(board)) {
    disk[name] = {bytes, static_cast<mode_t>(board.read_only.count(name) ? 0444 : 0644),
                  board.theirs.count(name) > 0};
  }
  if (board.folder_read_only) disk[kFolder] = {"", 0555};
  return disk;
}

Disk disk_in(const Node& node) {
  Disk disk;
  for (const auto& [name, bytes] : node.files()) {
    struct stat status {};
    ::stat(node.path(name).c_str(), &status);
    disk[name] = {bytes, static_cast<mode_t>(status.st_mode & 07777),
                  as_root() && status.st_uid != kBoardUser};
  }
  struct stat folder {};
  ::stat(node.root().c_str(), &folder);
  if ((folder.st_mode & 0200) == 0)
    disk[kFolder] = {"", static_cast<mode_t>(folder.st_mode & 07777)};
  return disk;
}

// Lays `disk` out in `node`, owned by the board's user when the tests run as root.
void lay(const Node& node, const Disk& disk) {
  for (const auto& [name, state] : disk) {
    if (name == kFolder) continue;
    node.write_file(name, state.bytes);
    ::chmod(node.path(name).c_str(), state.mode);
  }
  if (as_root()) {
    ::chmod(fs::path(node.root()).parent_path().c_str(), 0755);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(node.root())) {
      const auto file = disk.find(fs::relative(entry.path(), node.root()).generic_string());
      if (file != disk.end() && file->second.theirs) continue;
      if (::lchown(entry.path().c_str(), kBoardUser, kBoardUser) != 0)
        ADD_FAILURE() << entry.path();
    }
    if (::chown(node.root().c_str(), kBoardUser, kBoardUser) != 0) ADD_FAILURE() << node.root();
  }
  if (const auto folder = disk.find(kFolder); folder != disk.end()) {
    ::chmod(node.root().c_str(), folder->second.mode);
  }
}

// `binary` with `arguments`, in the node, as the board's user.
RunResult run_as_user(const Node& node, const std::string& binary,
                      const std::vector<std::string>& arguments) {
  RunOptions options;
  options.binary = binary;
  if (on_wine()) {
    options.binary = wine();
    options.environment = wine_environment();
    std::vector<std::string> all = {windows_program(binary)};
    all.insert(all.end(), arguments.begin(), arguments.end());
    RunResult run = node.run(all, options);
    run.standard_output = without_cr(run.standard_output);
    run.standard_error = without_cr(run.standard_error);
    return run;
  }
  if (!as_root()) return node.run(arguments, options);
  options.binary = kSetpriv;
  std::vector<std::string> all = {"--reuid=65534", "--regid=65534", "--clear-groups", binary};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return node.run(all, options);
}

struct CallerRun {
  bool failed = false;  // the door stopped with a failure
  bool recorded = false;
  bool caught = false;
  bool notice = false;  // the notice the host shows was written
  bool listed = false;  // both names were added to the lockout list
  std::string error;
};

// One call: the host writes the caller's drop file and runs the door in the node.
CallerRun call(const Node& node, const Board& board, const std::string& name,
               const std::string& phone, const std::string& times_on = "1") {
  node.write_file("DOOR.SYS", drop_file_for(board, name, phone, times_on));
  if (as_root()) {
    if (::chown(node.path("DOOR.SYS").c_str(), kBoardUser, kBoardUser) != 0) ADD_FAILURE();
  }
  const Disk before = disk_in(node);
  const RunResult run = run_as_user(node, TWINCATCH_BINARY, {"door.cfg"});
  const Disk after = disk_in(node);
  auto grew = [&](const std::string& file) {
    const auto was = before.find(file);
    const auto now = after.find(file);
    if (now == after.end()) return false;
    return was == before.end() ? !now->second.bytes.empty()
                               : now->second.bytes.size() > was->second.bytes.size();
  };
  CallerRun result;
  // A catch's lines for the sysop are no failure.
  result.error = without_catch_lines(run.standard_error);
  result.failed = !run.exited || run.exit_status != 0 || !result.error.empty();
  // The register as the door finds it, whatever the case of its name.
  result.recorded = grew("numbers.dat") || grew("NUMBERS.DAT");
  result.caught = grew("caught.log");
  const auto notice = after.find(board.notice_path);
  result.notice = notice != after.end() && notice->second.bytes.starts_with("@CLS@\r\n") &&
                  notice->second.bytes.find(" caught " + name + " trying ") != std::string::npos;
  const auto list = after.find("LOCKOUT.LST");
  result.listed = list != after.end() &&
                  list->second.bytes.ends_with(name + "\r\n" + board.drop_lines[35] + "\r\n") &&
                  grew("LOCKOUT.LST");
  return result;
}

// What the door does on the board for what the sysop wants of it; empty when it does all of it.
struct Faults {
  std::vector<std::string> said;
  std::set<std::string> caught_phones;  // on-file phones (digits) the door catches
  // The files a fault may come from, by their last part in capitals: a problem the check finds
  // in another file changes nothing the door does.
  std::set<std::string> files;
};

std::string capitals(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string last_part_of(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return capitals(cut == std::string::npos ? path : path.substr(cut + 1));
}

// The files the door reads or writes in its order: configuration, drop file, register, then the
// catch log, the notice and the lockout list of a catch.
std::vector<std::string> files_in_order(const Board& board) {
  return {"DOOR.CFG",
          last_part_of(board.config_entries[0]),
          "NUMBERS.DAT",
          "CAUGHT.LOG",
          last_part_of(board.config_entries[1]),
          last_part_of(board.notice_path),
          last_part_of(board.config_entries[2])};
}

Faults door_faults(const Disk& disk, const Board& board) {
  Faults faults;
  const std::vector<std::string> order = files_in_order(board);
  // A run that stops on a file: that file, and every one after it that the run never reached.
  auto stopped_on = [&](const CallerRun& run) {
    const std::string error = capitals(run.error);
    std::size_t from = 0;
    while (from < order.size() && error.find(order[from]) == std::string::npos) ++from;
    if (from == order.size()) from = 0;  // no file named: any of them
    faults.files.insert(order.begin() + static_cast<std::ptrdiff_t>(from), order.end());
    // The caller the drop file gives is judged only at the scan; a run stopped after the scan
    // (the catch log, the notice, the list) has let the scan decide.
    faults.files.insert(order[1]);
    if (from >= 3) faults.files.insert("NUMBERS.DAT");
  };
  auto fault = [&](const std::string& what, const CallerRun& run) {
    faults.said.push_back(what + (run.failed ? " (the door stops: " + run.error + ")" : ""));
    // The configuration names every file and steers every step, those a failure hides too.
    faults.files.insert("DOOR.CFG");
    if (run.failed) {
      stopped_on(run);
      return;
    }
    // A caller caught or let through wrongly: what the door compares, and what names it.
    faults.files.insert({order[1], "NUMBERS.DAT"});
    // Not caught, the files of a catch were never reached.
    if (!run.caught) faults.files.insert(order.begin() + 3, order.end());
    if (!run.notice) faults.files.insert({order[4], order[5]});
    if (board.lockout_wanted && !run.listed) faults.files.insert(order[6]);
  };

  auto caught_as_meant = [&](const CallerRun& run) {
    return !run.failed && run.caught && run.notice && (!board.lockout_wanted || run.listed) &&
           !run.recorded;
  };
  {
    Node node;
    lay(node, disk);
    const std::string phone = in_form(board.host_form, "5125550177");
    const CallerRun first = call(node, board, "NEW CALLER", phone);
    if (first.failed || !first.recorded || first.caught)
      fault("a new caller is not recorded", first);
    const CallerRun second = call(node, board, "SECOND ACCOUNT", phone);
    if (!caught_as_meant(second)) fault("a second account of a new caller is not caught", second);
    const CallerRun other =
        call(node, board, "OTHER CALLER", in_form(board.host_form, "5125550188"));
    if (other.failed || other.caught) fault("another new caller is caught", other);
    // A host leaves the phone empty for a caller who gives none.
    const CallerRun without = call(node, board, "NO PHONE", "");
    if (without.failed || without.caught) fault("a caller without a phone is caught", without);
  }
  for (const std::string& digits : board.on_file) {
    Node node;
    lay(node, disk);
    const CallerRun run = call(node, board, "SECOND ACCOUNT", in_form(board.host_form, digits));
    if (caught_as_meant(run)) {
      faults.caught_phones.insert(digits);
    } else {
      fault("a second account of " + digits + " on file is not caught", run);
    }
  }
  if (board.returning_caller) {
    Node node;
    lay(node, disk);
    const CallerRun run =
        call(node, board, board.drop_lines[9], board.drop_lines[11], board.drop_lines[15]);
    if (run.caught) fault("a returning caller is caught by their own record", run);
  }
  return faults;
}

// --- the check's claims --------------------------------------------------------------------

struct CheckRun {
  int exit_status = -1;
  std::string output;
  std::vector<std::string> findings;  // problems and hints, not verdicts or the summary
};

std::vector<std::string> output_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

CheckRun check(const Node& node) {
  const RunResult run = run_as_user(node, TWINCATCH_CHECK_BINARY, {"door.cfg"});
  CheckRun result;
  result.exit_status = run.exited ? run.exit_status : -1;
  result.output = run.standard_output + run.standard_error;
  for (std::string line : output_lines(run.standard_output)) {
    // The node's own path, which differs from copy to copy.
    for (const std::string& root : {node.root(), windows_path(node.root())}) {
      for (std::size_t at; (at = line.find(root)) != std::string::npos;) {
        line.replace(at, root.size(), "{node}");
      }
    }
    if (line.find(": the door now: ") != std::string::npos) continue;
    if (line.rfind("twincatch-check: ", 0) == 0) continue;
    result.findings.push_back(line);
  }
  return result;
}

// A finding's command: the last parenthesis of its action; with ", as root" it is root's.
struct Command {
  std::string text;
  bool as_root = false;
};
std::optional<Command> command_of(const std::string& finding) {
  const std::size_t action = finding.find(" -- ");
  if (action == std::string::npos || !finding.ends_with(")")) return std::nullopt;
  // The parenthesis that opens with one of the commands the check gives.
  static const std::vector<std::string> kVerbs = {"touch", "chmod",  "chown",  "cat", "sed",
                                                  "perl",  "iconv",  "mv",     "rm",  "mount",
                                                  "type",  "attrib", "icacls", "del"};
  std::size_t open = std::string::npos;
  for (const std::string& verb : kVerbs) {
    const std::size_t at = finding.find(" (" + verb + " ", action);
    if (at != std::string::npos && at < open) open = at;
  }
  if (open == std::string::npos) return std::nullopt;
  Command command{finding.substr(open + 2, finding.size() - open - 3)};
  const std::string root = ", as root";
  if (command.text.ends_with(root)) {
    command.text.resize(command.text.size() - root.size());
    command.as_root = true;
  }
  return command;
}

// A finding with its line number taken off: one that only moved is the same finding.
std::string unnumbered(const std::string& finding) {
  std::string text = finding;
  for (std::size_t colon = text.find(':'); colon != std::string::npos;
       colon = text.find(':', colon + 1)) {
    std::size_t end = colon + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end > colon + 1 && text.compare(end, 2, ": ") == 0) {
      text.erase(colon, end - colon);
      break;
    }
  }
  // Where the host's form was seen: once the host writes phones as advised, the same finding
  // says so no more.
  const std::string once = ", once the host writes phones as advised";
  if (const std::size_t at = text.find(once); at != std::string::npos) text.erase(at, once.size());
  return text;
}

std::string shown(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      text += "\\n\n      ";
    } else if (byte < 32 || byte >= 127) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      text += escape;
    } else {
      text += c;
    }
  }
  return text.size() > 600 ? text.substr(0, 600) + "..." : text;
}

std::string described(const Board& board, const Disk& disk, const CheckRun& run) {
  std::string text = "mistakes:";
  for (const std::string& mistake : board.mistakes) text += " [" + mistake + "]";
  text += "\n";
  for (const auto& [name, state] : disk) {
    text += "  " + name + (state.mode == 0444 || state.mode == 0555 ? " (read-only)" : "") +
            (state.theirs ? " (root's)" : "") + ": " + shown(state.bytes) + "\n";
  }
  return text + "check, exit status " + std::to_string(run.exit_status) + ":\n" + run.output;
}

// Boards whose advice held a Notepad edit (the Windows build), not tried after the advice.
std::size_t g_edits_left = 0;

// Findings after an advice that lay in a part of a file the check had said it could not read.
std::size_t g_hidden_before = 0;

// The file a finding is about: "numbers.dat", "caught.log", the configuration, or a file it names
// (with or without a line number: "door.cfg: DOOR.SYS:12: ...").
std::string file_of(const std::string& finding) {
  const std::size_t colon = finding.find(':');
  const std::string first = finding.substr(0, colon);
  if (first == "numbers.dat" || first == "caught.log") return first;
  const std::size_t name = colon + 2;
  const std::size_t end = finding.find_first_of(": ", name);
  if (end == std::string::npos) return first;
  const std::string named = finding.substr(name, end - name);
  std::size_t after = end;
  if (finding.compare(after, 1, ":") == 0) {
    std::size_t digits = after + 1;
    while (digits < finding.size() && finding[digits] >= '0' && finding[digits] <= '9') ++digits;
    if (digits > after + 1) after = digits;
  }
  return named.find('.') != std::string::npos && finding.compare(after, 2, ": ") == 0 ? named
                                                                                      : first;
}

// Whether a finding rests on a line of `file` it cites ("(numbers.dat:4)", "(door.cfg:
// DOOR.SYS:12)"): a finding about another file that the check could judge only from that line.
bool cites_line_of(const std::string& finding, const std::string& file) {
  for (std::size_t at = finding.find(file + ":"); at != std::string::npos;
       at = finding.find(file + ":", at + 1)) {
    const std::size_t digit = at + file.size() + 1;
    const bool whole_name = at == 0 || finding[at - 1] == ' ' || finding[at - 1] == '(';
    if (whole_name && digit < finding.size() && finding[digit] >= '0' && finding[digit] <= '9')
      return true;
  }
  return false;
}

// A finding that says the door, and so the check, reads the file no further.
bool stops_reading(const std::string& finding) {
  // The drop file's phone written for everybody tells nothing of the form the host writes each
  // caller's own in.
  if (finding.find(": the home phone ") != std::string::npos &&
      finding.find("looks like a placeholder") != std::string::npos) {
    return true;
  }
  for (const char* marker :
       {"saved as UTF-16", "byte-order mark: the door reads", "here ends the register",
        "reading the register here", "from the drop file, not 52", "end with LF alone",
        "cannot be read", "entries, not seven: the door stops",
        "entry, not seven: the door stops"}) {
    if (finding.find(marker) != std::string::npos) return true;
  }
  return false;
}

RunOptions shell_options() {
  RunOptions options;
  options.binary = "/bin/sh";
  return options;
}

// The host set as a finding's action says: what the host writes from then on.
bool host_follows(Board& board, const std::string& finding) {
  const std::size_t at = finding.find(" -- ");
  if (at == std::string::npos) return false;
  const std::string action = finding.substr(at);
  bool followed = false;
  if (action.find("have the host write home phones as nnn-nnn-nnnn") != std::string::npos) {
    board.host_form = kDashes;
    board.drop_lines[11] = in_form(kDashes, "2145550134");
    followed = true;
  }
  if (action.find("have the host record each caller's own phone") != std::string::npos) {
    board.host_fixed_phone.reset();
    board.drop_lines[11] = in_form(board.host_form, "2145550134");
    followed = true;
  }
  if (action.find("have the host write DOOR.SYS with CR LF line ends") != std::string::npos) {
    board.drop_style.line_end = "\r\n";
    followed = true;
  }
  if (action.find("have the host write the standard 52-line DOOR.SYS") != std::string::npos ||
      action.find("check that the host writes the standard 52-line DOOR.SYS") !=
          std::string::npos) {
    board.drop_lines.resize(52, "0");
    followed = true;
  }
  if (action.find("have the host write DOOR.SYS as plain text") != std::string::npos) {
    board.drop_style.utf16 = 0;
    board.drop_style.byte_order_mark = false;
    followed = true;
  }
  if (action.find("run the door once per new account") != std::string::npos) {
    board.drop_lines[15] = "1";
    board.returning_caller = false;
    followed = true;
  }
  return followed;
}

// Every claim of the check on the board; what broke, or nothing.
std::vector<std::string> broken_claims(const Board& board, const Disk& disk, int depth = 0) {
  std::vector<std::string> broken;
  Node node;
  lay(node, disk);
  const CheckRun run = check(node);
  if (disk_in(node).size() != disk.size() || [&] {
        const Disk now = disk_in(node);
        for (const auto& [name, state] : disk) {
          if (now.count(name) == 0 || now.at(name).bytes != state.bytes) return true;
        }
        return false;
      }()) {
    broken.push_back("the check changed the board");
  }
  // Between calls the check sees no drop file, so it cannot judge how the host writes one: the
  // door is then tried with the drop files of a host that writes them well.
  Board judged = board;
  if (run.output.find(": the door now: not judged: ") != std::string::npos) {
    const Board clean = clean_board();
    judged.drop_lines = clean.drop_lines;
    judged.drop_style = clean.drop_style;
    judged.host_form = clean.host_form;
    judged.host_fixed_phone.reset();
    judged.returning_caller = false;
  }
  const Faults faults = door_faults(disk, judged);
  const bool something_wrong = !faults.said.empty() || board.host_file_wrong;
  // Each problem, not only the board: its file is one a fault may come from, or one the host
  // reads wrong.
  std::set<std::string> wrong_files = faults.files;
  if (board.host_file_wrong) {
    wrong_files.insert(
        {"DOOR.CFG", last_part_of(board.config_entries[1]), last_part_of(board.config_entries[2])});
  }
  for (const std::string& finding : run.findings) {
    if (finding.find(": hint: ") != std::string::npos) continue;
    const std::string file = last_part_of(file_of(finding));
    if (!wrong_files.count(file)) {
      broken.push_back("a problem in " + file +
                       ", but no run fails, no caller is caught or let through wrongly and no "
                       "file the host reads is wrong for it: " +
                       finding);
    }
  }
  if (run.exit_status == 0 && !faults.said.empty()) {
    for (const std::string& fault : faults.said) broken.push_back("\"no problem\", but " + fault);
  } else if (run.exit_status == 1 && !something_wrong) {
    broken.push_back("a problem, but the door does all the sysop wants; the check said:\n" +
                     run.output);
  } else if (run.exit_status != 0 && run.exit_status != 1) {
    broken.push_back("exit status " + std::to_string(run.exit_status));
  }
  if (depth > 0 || run.exit_status != 1) return broken;

  // The advice, all of it, in the order printed.
  Node mended;
  lay(mended, disk);
  std::set<std::string> advised;
  bool any_command = false;
  // An edit the Windows advice asks for in Notepad is no command: such a finding stays, and the
  // board after the advice is not the one the sysop would have.
  bool edits_left = false;
  Board host = judged;
  for (const std::string& finding : run.findings) {
    const bool notepad = finding.find(" -- ") != std::string::npos &&
                         finding.find("in Notepad", finding.find(" -- ")) != std::string::npos;
    edits_left = edits_left || notepad;
    if (host_follows(host, finding)) {
      any_command = true;
      if (!notepad) advised.insert(unnumbered(finding));
    }
    std::optional<Command> command = command_of(finding);
    if (!command) continue;
    const std::string root = on_wine() ? windows_path(mended.root()) : mended.root();
    for (std::size_t at; (at = command->text.find("{node}")) != std::string::npos;) {
      command->text.replace(at, 6, root);
    }
    any_command = true;
    advised.insert(unnumbered(finding));
    RunOptions windows_shell;
    windows_shell.binary = wine();
    windows_shell.environment = wine_environment();
    const RunResult applied = on_wine() ? mended.run({"cmd", "/c", command->text}, windows_shell)
                              : command->as_root
                                  ? mended.run({"-c", command->text}, shell_options())
                                  : run_as_user(mended, "/bin/sh", {"-c", command->text});
    if (!applied.exited || applied.exit_status != 0) {
      broken.push_back("the advice " + command->text + " fails: " + applied.standard_error);
    }
  }
  if (!any_command) return broken;
  if (board.drop_file_present) {
    // The host's next call writes its drop file its new way.
    mended.write_file("DOOR.SYS", laid_out(host.drop_lines, host.drop_style));
  }
  const Disk after = disk_in(mended);
  const CheckRun again = check(mended);
  std::set<std::string> before;
  for (const std::string& finding : run.findings) before.insert(unnumbered(finding));
  std::set<std::string> read_in_part;  // files the check said it could not read to their end
  for (const std::string& finding : run.findings) {
    if (stops_reading(finding)) read_in_part.insert(file_of(finding));
  }
  for (const std::string& finding : again.findings) {
    const std::string key = unnumbered(finding);
    if (advised.count(key)) broken.push_back("still there after its advice: " + finding);
    if (before.count(key)) continue;
    // An unreadable configuration hides every file of its node; a finding that rests on a line
    // past where a file's reading stopped was hidden as well.
    const bool rests_on_hidden =
        std::any_of(read_in_part.begin(), read_in_part.end(),
                    [&](const std::string& file) { return cites_line_of(finding, file); }) ||
        (read_in_part.count("door.cfg") && finding.find("(door.cfg: ") != std::string::npos);
    if (read_in_part.count(file_of(finding)) || rests_on_hidden ||
        (read_in_part.count("door.cfg") && finding.starts_with("door.cfg"))) {
      ++g_hidden_before;  // behind what stopped the reading: the check could not see it
      continue;
    }
    if (!edits_left) broken.push_back("new after the advice: " + finding);
  }
  const Faults mended_faults = door_faults(after, host);
  for (const std::string& digits : faults.caught_phones) {
    if (!mended_faults.caught_phones.count(digits)) {
      broken.push_back("the advice lost the phone " + digits + ", which caught before");
    }
  }
  if (edits_left) {
    ++g_edits_left;
    return broken;
  }
  const std::size_t before_mended = broken.size();
  for (const std::string& claim : broken_claims(host, after, depth + 1)) {
    broken.push_back("after the advice: " + claim);
  }
  if (broken.size() > before_mended || !broken.empty()) {
    broken.push_back("the check after the advice, exit status " +
                     std::to_string(again.exit_status) + ":\n" + again.output);
  }
  return broken;
}

// --- the rounds ------------------------------------------------------------------------------

std::uint64_t from_environment(const char* name, std::uint64_t otherwise) {
  const char* value = std::getenv(name);
  return value == nullptr || *value == '\0' ? otherwise : std::strtoull(value, nullptr, 10);
}

struct Round {
  std::string name;
  std::uint64_t first_seed;
};

void PrintTo(const Round& round, std::ostream* os) { *os << round.name; }

class BrokenBoards : public testing::TestWithParam<Round> {};

// Each round: its boards, the seeds from first_seed on; TWINCATCH_BOARDS_SEED moves every
// round's first seed by that much and TWINCATCH_BOARDS sets the boards per round.
TEST_P(BrokenBoards, EveryClaimOfTheCheckHoldsAgainstTheDoor) {
  // Run as root, every board is the BBS user's and every run that user's: modes bind only so.
  if (as_root()) {
    for (const char* binary : {TWINCATCH_BINARY, TWINCATCH_CHECK_BINARY}) {
      if (const std::string cannot = not_runnable_as_other_user(binary); !cannot.empty()) {
        GTEST_SKIP() << cannot;
      }
    }
  }
  const std::uint64_t boards = from_environment("TWINCATCH_BOARDS", 16);
  const std::uint64_t first = GetParam().first_seed + from_environment("TWINCATCH_BOARDS_SEED", 0);
  std::size_t held = 0;
  std::size_t left_out = 0;
  std::size_t other_kinds = 0;  // boards without the mistake TWINCATCH_BOARDS_ONLY asks for
  for (std::uint64_t seed = first; seed < first + boards; ++seed) {
    const Board board = board_of_seed(seed);
    bool not_yet_mended = false;
    if (!tried(board, not_yet_mended)) {
      if (not_yet_mended)
        ++left_out;
      else
        ++other_kinds;
      continue;
    }
    const Disk disk = disk_of(board);
    const std::vector<std::string> broken = broken_claims(board, disk);
    if (broken.empty()) {
      ++held;
      continue;
    }
    Node node;
    lay(node, disk);
    std::string claims;
    for (const std::string& claim : broken) claims += "  - " + claim + "\n";
    ADD_FAILURE() << "seed " << seed << " (TWINCATCH_BOARDS_SEED=" << seed - GetParam().first_seed
                  << " TWINCATCH_BOARDS=1 for this round alone):\n"
                  << claims << described(board, disk, check(node));
  }
  std::printf(
      "boards %llu to %llu: %zu of %llu tried with no claim broken, %zu left out for a mistake "
      "not yet mended (%zu findings after an advice lay where the check had said it could not "
      "read)\n",
      static_cast<unsigned long long>(first), static_cast<unsigned long long>(first + boards - 1),
      held, static_cast<unsigned long long>(boards - left_out - other_kinds), left_out,
      g_hidden_before);
  if (!as_root()) {
    std::printf("(read-only files and folders and files of another user not drawn: %s)\n",
                on_wine() ? "wine runs as this user on this user's files"
                          : "the tests do not run as root, so no other user can be had");
  }
  if (g_edits_left > 0) {
    std::printf("(%zu boards whose advice holds a Notepad edit were not tried after the advice)\n",
                g_edits_left);
  }
  if (!only_mistake().empty()) {
    std::printf("(%zu boards without a mistake holding \"%s\" not drawn)\n", other_kinds,
                only_mistake().c_str());
  }
}

std::vector<Round> rounds() {
  std::vector<Round> all;
  for (std::uint64_t i = 0; i < 6; ++i) all.push_back({"round " + std::to_string(i), i * 1000});
  return all;
}

INSTANTIATE_TEST_SUITE_P(Rounds, BrokenBoards, testing::ValuesIn(rounds()), RowName());

}  // namespace
}  // namespace twincatch_test
