#pragma once
// The commands a finding tells the sysop to run, for the system the checker was built for:
// Windows gets its own (cmd.exe, attrib, Notepad), never a POSIX tool.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace door::check {

enum class System { posix, windows };
#ifdef _WIN32
inline constexpr System kSystem = System::windows;
#else
inline constexpr System kSystem = System::posix;
#endif

// `path` as one word of the system's shell.
std::string shell_word(std::string_view path);

// "touch numbers.dat" / "type nul >> numbers.dat": makes an empty file, never empties one.
std::string create_empty_file(std::string_view name);

// "chmod u+w FILE" / "attrib -r FILE".
std::string make_writable(std::string_view path);

// For a file owned by another user: "chown USER FILE && chmod u+w FILE, as root".
std::string give_to_user(std::string_view path, std::string_view user);

// For a folder the door's user may not make files in, owned by `owner` when that is another
// user: "chmod u+w FOLDER", or as give_to_user; nullopt on Windows, where a folder's read-only
// attribute keeps nobody from making files in it.
std::optional<std::string> make_folder_writable(std::string_view folder,
                                                const std::optional<std::string>& owner,
                                                std::string_view user);

// Puts the lines of `from` at the end of `to` and removes `from`.
std::string append_and_remove(std::string_view from, std::string_view to);

// Every line of a register ended by one CR LF, lines left empty dropped; never unix2dos, which
// turns the CR CR LF the door writes after an LF into empty lines.
std::string mend_register_line_ends(std::string_view path);

// The same, and every line still too long for the door's reader removed: no record is that long.
std::string mend_register_long_lines(std::string_view path);

// Every byte 26 of a file taken out.
std::string remove_end_marks(std::string_view path);

// Line `line` of a file taken out, as an editor numbers it, only if it still begins with
// `starting` (all of it, with `whole`): after an earlier line is taken out, the lines below move
// up, and the command then leaves the one now there alone.
std::string delete_line(std::uint64_t line, std::string_view path, std::string_view starting,
                        bool whole);

// Lines `first` to `last` taken out, those of them only that begin with `starting`.
std::string delete_lines(std::uint64_t first, std::uint64_t last, std::string_view path,
                         std::string_view starting);

// Every line that begins with a phone written in `from` (each 'n' a digit) rewritten to begin
// with the same digits written in `to`, the rest of the line kept.
std::string rewrite_phone_form(std::string_view path, std::string_view from, std::string_view to);

// Line `line` taken out only if its phone begins with `digits`, in whatever form: the guard of a
// line known by its digits alone.
std::string delete_phone_line(std::uint64_t line, std::string_view path, std::string_view digits);

// Every line of a file ended by CR alone ended by CR LF; a CR right after an LF, which the door
// reads as part of its line, stays as it is.
std::string end_lines_with_line_feeds(std::string_view path);

// A line end put after a file's last line.
std::string end_last_line(std::string_view path);

// A configuration with LF line ends, to CR LF.
std::string convert_line_ends(std::string_view path);

// A configuration saved with a byte-order mark or as UTF-16, to plain bytes.
std::string save_as_plain_text(std::string_view path, bool utf16);

// A host that writes DOOR.SYS with LF line ends.
std::string drop_file_line_ends_advice();

// Where a host is told to write home phones as nnn-nnn-nnnn.
std::string phone_format_advice();

// A host that writes home phones as callers type them: the door's phone form.
std::string phone_form_advice();

// Where each host runs the door once per new account.
std::string new_user_event_advice();

}  // namespace door::check
