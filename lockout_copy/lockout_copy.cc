#include "lockout_copy/lockout_copy.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <system_error>

#include "lockout_copy/filter_rules.h"
#include "textio/append_point.h"
#include "textio/control_codes.h"
#include "textio/host/host.h"

namespace lockout_copy {

namespace {
namespace fs = std::filesystem;

constexpr std::string_view kMe = "twincatch-lockout-copy";

// A file this run cannot use: its message, then exit status kRefused.
struct Refusal {
  std::string message;
};

[[noreturn]] void refuse(std::string message) { throw Refusal{std::move(message)}; }

std::string read_all(const std::string& path, std::string_view what) {
  std::ifstream in(path, std::ios::binary);
  if (!in) refuse(std::string(what) + path);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) refuse("reading " + path + " failed");
  return bytes;
}

bool readable_and_writable(const std::string& path) {
  std::error_code ec;
  if (!fs::exists(fs::status(path, ec))) return true;  // made when first needed
  if (!fs::is_regular_file(fs::status(path, ec))) return false;
  // Opening for appending writes nothing and leaves the file's time alone.
  return std::ifstream(path, std::ios::binary).is_open() &&
         std::ofstream(path, std::ios::binary | std::ios::app).is_open();
}

std::string without_cr(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The lines of a file, without their line ends.
std::vector<std::string> lines_of(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < bytes.size()) {
    std::size_t end = bytes.find('\n', from);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(without_cr(bytes.substr(from, end - from)));
    from = end + 1;
  }
  return lines;
}

struct Entry {
  std::string name;
  std::size_t line_number;
};

// The lockout list's entries: only lines that end with LF, since the door may be appending the
// last one right now; up to the first byte 26.
std::vector<Entry> entries_of(const std::string& bytes) {
  std::vector<Entry> entries;
  const std::size_t complete = bytes.rfind('\n');
  if (complete == std::string::npos) return entries;
  std::size_t from = 0;
  for (std::size_t number = 1; from <= complete; ++number) {
    const std::size_t end = bytes.find('\n', from);
    std::string line = bytes.substr(from, end - from);
    from = end + 1;
    const std::size_t cut = line.find(textio::kEndOfData);
    if (cut != std::string::npos) line.erase(cut);
    line = without_cr(std::move(line));
    if (!line.empty() || cut == std::string::npos) entries.push_back({line, number});
    if (cut != std::string::npos) break;
  }
  return entries;
}

bool blank(std::string_view name) { return name.find_first_not_of(" \t") == std::string::npos; }

// The byte offset where line `index` of `bytes` begins.
std::size_t offset_of_line(const std::string& bytes, std::size_t index) {
  std::size_t offset = 0;
  for (std::size_t i = 0; i < index; ++i) offset = bytes.find('\n', offset) + 1;
  return offset;
}

void append_to(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::app);
  if (file) file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (file) file.close();
  if (!file) refuse("cannot append to " + path);
}

// `bytes` written into the existing file from `offset` on, the file never shortened, as the
// door writes over the end-of-data mark of a file it appends to.
void write_at(const std::string& path, std::size_t offset, const std::string& bytes) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  if (file) file.seekp(static_cast<std::streamoff>(offset));
  if (file) file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (file) file.close();
  if (!file) refuse("cannot write to " + path);
}

// The whole file written beside it and renamed over it, so that the host never reads a
// half-written filter; its owner, group and permission bits are kept (a copy that cannot have
// the owner is refused, since the host might not read it then), and a symbolic link stays one
// (the file it names is replaced).
void replace(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  const fs::path real = fs::canonical(path, ec);
  const std::string target = ec ? path : real.string();
  const std::string temporary = target + ".twincatch-new";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (file) file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (file) file.close();
    if (!file) {
      fs::remove(temporary, ec);
      refuse("cannot write " + temporary + " beside " + path);
    }
  }
  if (const auto owner = textio::host::give_owner_of(target, temporary)) {
    fs::remove(temporary, ec);
    const std::string user = owner->substr(0, owner->find(':'));
    refuse("cannot give the new copy of " + path + " its owner and group " + *owner + ": run " +
           std::string(kMe) + " as root" + (user == "root" ? "" : " or as " + user));
  }
  fs::permissions(temporary, fs::status(target, ec).permissions(), ec);
  fs::rename(temporary, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    refuse("cannot replace " + path);
  }
}

int copy(const std::string& lockout, const std::string& filter_path, const std::string& review,
         bool verbose, std::ostream& out, std::ostream& err) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::status(lockout, ec))) refuse("no lockout list at " + lockout);
  for (const std::string& path : {filter_path, review}) {
    if (!readable_and_writable(path)) refuse(path + " is not a file this user can read and write");
  }
  const std::vector<Entry> entries = entries_of(read_all(lockout, "cannot read the lockout list "));
  const Filter filter = filter_for(filter_path);
  const bool filter_exists = fs::exists(fs::status(filter_path, ec));
  const std::string filter_bytes = filter_exists ? read_all(filter_path, "cannot read ") : "";
  const bool review_exists = fs::exists(fs::status(review, ec));
  std::vector<std::string> filter_lines = lines_of(filter_bytes);
  std::vector<std::string> review_lines =
      review_exists ? lines_of(read_all(review, "cannot read ")) : std::vector<std::string>{};

  // New lines end like the filter's first line; a new trashcan.txt gets WWIV's CR LF, another
  // new filter the system's line end.
  const std::string native_end(textio::host::message_line_end());
  std::string line_end = filter == Filter::trashcan ? "\r\n" : native_end;
  const std::size_t first_end = filter_bytes.find('\n');
  if (first_end != std::string::npos) {
    line_end = first_end > 0 && filter_bytes[first_end - 1] == '\r' ? "\r\n" : "\n";
  }

  std::string copied_text;
  std::string held_text;
  int copied = 0;
  int held = 0;
  for (const Entry& entry : entries) {
    const std::string& name = entry.name;
    if (blank(name) || already_listed(filter_lines, name) || already_listed(review_lines, name)) {
      continue;
    }
    const std::string reasons = held_because(filter, name);
    if (reasons.empty()) {
      copied_text += name + line_end;
      filter_lines.push_back(name);
      ++copied;
    } else {
      held_text += name + native_end;
      review_lines.push_back(name);
      err << kMe << ": held for review: \"" << visible(name) << "\" (line " << entry.line_number
          << " of " << lockout << "): " << reasons << '\n';
      ++held;
    }
  }

  if (copied > 0) {
    const std::vector<std::string> old_lines = lines_of(filter_bytes);
    const std::size_t above = insertion_line(filter, old_lines);
    if (above == old_lines.size()) {
      // Where the door would append: over an end-of-data mark (byte 26) near the end.
      const std::size_t tail =
          std::min<std::size_t>(filter_bytes.size(), textio::kAppendTailLength);
      const auto at = static_cast<std::size_t>(
          textio::plan_append(filter_bytes.size(),
                              std::string_view(filter_bytes).substr(filter_bytes.size() - tail))
              .offset);
      // A last line without a line end would join the first new name.
      if (at > 0 && filter_bytes[at - 1] != '\n') copied_text = line_end + copied_text;
      if (filter_exists) {
        write_at(filter_path, at, copied_text);
      } else {
        append_to(filter_path, copied_text);
      }
    } else {
      const std::size_t at = offset_of_line(filter_bytes, above);
      replace(filter_path, filter_bytes.substr(0, at) + copied_text + filter_bytes.substr(at));
    }
  }
  if (held > 0) append_to(review, held_text);
  // Quiet unless asked, so that cron mails only the names held for review.
  if (verbose) {
    out << kMe << ": " << copied << " copied to " << filter_path << ", " << held
        << " held for review in " << review << '\n';
  }
  return held == 0 ? kAllCopied : kSomeHeld;
}

constexpr std::string_view kUsage =
    "usage: twincatch-lockout-copy [--verbose] LOCKOUT FILTER [REVIEW]\n"
    "Copies the names on the door's lockout list LOCKOUT into the host's name filter FILTER\n"
    "(Synchronet's text/name.can, WWIV's gfiles/trashcan.txt), plain names only: a name the\n"
    "filter would read as a pattern goes to REVIEW (LOCKOUT.review unless given) and is named\n"
    "on standard error. Exit status 0: all copied, 1: some held, 2: nothing could be done.\n"
    "  --verbose  also say how many names were copied and held\n"
    "  --version  print the version\n";

int bad_command_line(std::string_view why, std::ostream& err) {
  err << kMe << ": " << why << '\n' << kUsage;
  return kRefused;
}
}  // namespace

int copy_lockout_list(const std::vector<std::string>& arguments, std::ostream& out,
                      std::ostream& err) {
  bool verbose = false;
  std::vector<std::string> files;
  bool options_end = false;
  for (const std::string& argument : arguments) {
    if (options_end || argument.size() < 2 || argument[0] != '-') {
      files.push_back(argument);
    } else if (argument == "--") {
      options_end = true;
    } else if (argument == "--help" || argument == "-h") {
      out << kUsage;
      return kAllCopied;
    } else if (argument == "--version") {
      out << kMe << ' ' << TWINCATCH_VERSION << '\n';
      return kAllCopied;
    } else if (argument == "--verbose" || argument == "-v") {
      verbose = true;
    } else {
      return bad_command_line("unknown option " + argument, err);
    }
  }
  if (files.size() < 2 || files.size() > 3) {
    return bad_command_line(files.size() < 2 ? "LOCKOUT and FILTER are needed" : "too many files",
                            err);
  }
  const std::string review = files.size() == 3 ? files[2] : files[0] + ".review";
  try {
    return copy(files[0], files[1], review, verbose, out, err);
  } catch (const Refusal& refusal) {
    err << kMe << ": " << refusal.message << '\n';
    return kRefused;
  }
}

}  // namespace lockout_copy
