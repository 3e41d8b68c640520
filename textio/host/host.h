#pragma once
// The operating system: everything that knows what an OS error, a host path, a device, a drive,
// a lock or a terminal is lives in this folder. The rest of the door speaks DOS and calls only
// these. What a run asks of the system (files, names, locks, the console, the log, the clock)
// is one interface, Host, which a test can fill with a system of its own (as the in-memory host
// of tests/support/memory_host.h does); what belongs to the process (its code's load base, the
// command line, signals, the user it acts as) are plain functions. This system's own Host is
// system_host(), made of the plain functions in host_system.h. Each platform splits alike:
//
//   host_posix_process.cc   host_windows_process.cc   code offset, command line, break keys,
//                                                     system log, clock
//   host_posix_files.cc     host_windows_files.cc     files, locks, folders, drives, devices
//   host_posix_errors.cc    host_windows_errors.cc    the OS's error numbers as DOS's
//   host_posix_terminal.cc  host_windows_console.cc   standard streams, terminal or console
//   host_posix_internal.h   host_windows_internal.h   what one platform's files share
//
// POSIX also has host_posix_turns.cc (the doors of one machine taking turns with a file on an
// SMB share, whose client lets them share one server handle and lock). Windows also has
// host_windows_text.cc (the door's bytes as UTF-16) and host_windows_cells.h (the screen through
// the cell API of a console without virtual-terminal sequences).
//
// Refusals are DOS extended-error numbers, which Windows' own error numbers for the same cases
// are: a Windows host passes them through but for a few (host_windows_errors.cc), a POSIX host
// maps errno (host_posix_errors.cc). What a refusal means for the run (which failure it raises)
// is decided outside the host, in textio/dos_errors.h.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textio::host {

// --- refusals --------------------------------------------------------------------------

using Error = int;
inline constexpr Error kSuccess = 0;
inline constexpr Error kInvalidFunction = 1;  // a refusal with no number of its own below
inline constexpr Error kFileNotFound = 2;
inline constexpr Error kPathNotFound = 3;     // a folder of the path is missing or no folder
inline constexpr Error kNoHandleLeft = 4;     // too many open files
inline constexpr Error kAccessDenied = 5;     // permissions, read-only file, a folder as file
inline constexpr Error kWriteProtected = 19;  // a read-only file system or medium
inline constexpr Error kUnknownUnit = 20;     // a device that is not there
inline constexpr Error kNotReady = 21;        // a drive without its medium
inline constexpr Error kGeneralFailure = 31;  // the hardware refused: an I/O error
inline constexpr Error kSharingViolation = 32;
inline constexpr Error kLockViolation = 33;
inline constexpr Error kHandleDiskFull = 39;
inline constexpr Error kCannotMake = 82;  // no room for a new directory entry
inline constexpr Error kDiskFull = 112;   // no room, a quota or a file-size limit reached
inline constexpr Error kNameTooLong = 206;

// --- handles ---------------------------------------------------------------------------

// An open file, device or standard stream. Opaque: only the host knows what it holds.
enum class Handle : std::intptr_t { none = -1 };

// --- process ---------------------------------------------------------------------------

// Offset of a code address from the program's load base, what addr2line (or the mingw
// addr2line on Windows) reads; 0 when the address lies in no loaded image.
std::uint32_t code_offset(const void* address);

// The command tail as the host gave it: what follows the program's name, arguments joined by
// one blank, bytes unchanged. The tail's own rules (blanks, capitals) are applied elsewhere.
std::string command_tail_bytes(int argc, char** argv);

// The break keys, a closed reader of standard output and a file-size limit end nothing while
// the door runs (POSIX: SIGINT, SIGQUIT, SIGPIPE and SIGXFSZ ignored; Windows: Ctrl-C and
// Ctrl-Break ignored). A write then fails instead, and the door reports that.
void ignore_break_keys();

// The requests of a host, a service manager or a hang-up to end the door (POSIX: SIGTERM, SIGHUP
// and a SIGINT that a program sent, not the terminal's break key; Windows: the console's close,
// logoff, shutdown and Ctrl-Break events) end the run at once, as after a failure: standard error
// gets "twincatch: ended by <signal>", the system log a warning "ended by <signal>", a terminal
// the bytes of set_ending_terminal_bytes, and the exit status is 0. No file is written to at that moment, and none needs to be: the door holds
// such a request off while it writes (hold_off_ending, nested, until as many let_ending_in), and
// it then ends the run right after the last let_ending_in.
void end_on_request();
void hold_off_ending();
void let_ending_in();
// What a terminal on standard output is sent when a request ends the run (its colours, cursor and
// scroll region put back); at most 64 bytes, kept.
void set_ending_terminal_bytes(std::string_view bytes);
// --- the user a check acts as ----------------------------------------------------------

// Takes the user `name`'s user id, group id and groups as this process's effective ones, so
// that every later open and access test is judged as that user. kFileNotFound: no such user;
// kAccessDenied: this process may not; kInvalidFunction: the host has no such thing.
Error act_as_user(std::string_view name);

// Whether the effective user passes every access test (root).
bool acting_as_administrator();

// The effective user's name, or its number when it has none.
std::string acting_user_name();

// --- files of other programs -------------------------------------------------------------

// Gives the file `path` the owner and group of the file `model`, which it is to replace, so
// that the replacement keeps them; nullopt when they are then the same, else the model's
// "owner:group", which this process may not give (only root gives a file away). Windows keeps
// no owner with a file's contents: nullopt.
std::optional<std::string> give_owner_of(const std::string& model, const std::string& path);

// The line end of what a program writes for the sysop outside the door's own files (its lines
// on standard error, a file of names to review): the system's own, LF on POSIX, CR LF on
// Windows, where Notepad and the command prompt expect it.
std::string_view message_line_end();

// --- the process's standard streams ---------------------------------------------------

// Gives each standard stream that the host left closed the null device, so that no file the
// door opens later takes its place and receives console output.
void keep_standard_streams_open();

// --- what files, devices, the log and the clock are to a host ----------------------------

enum class FileAccess { read_only, write_only, read_write };

// What other programs may do with a file while the door has it open. deny_none lets every other
// program read and write it (the configuration file); compatibility keeps writers out while the
// door reads and everybody out while it writes (every other file), as DOS's compatibility mode
// does for programs on other nodes.
enum class Sharing { deny_none, compatibility };

struct OpenFile {
  Handle handle = Handle::none;
  bool character_device = false;  // not a disk file: no end-of-data mark, no append point
  // Neither a disk file nor a character device: a FIFO, a socket, a block device, a pipe. Opened
  // without waiting for the other end, and never read or written by the door.
  bool other_kind = false;
  bool terminal = false;   // a character device that acts on control bytes
  std::uint64_t size = 0;  // a disk file's size once the sharing is in force
};

// The devices that a DOS name can reach: NUL and CON.
enum class Device { null_device, console };

// Notice is what the run did that the sysop wants to hear of (a catch); on Windows an
// information event.
enum class SystemLogPriority { error, warning, notice };

// Local civil time; hundredths are the time cut to 1/100 s.
struct LocalTime {
  int year;
  int month;  // 1 to 12
  int day;    // 1 to 31
  int hours;
  int minutes;
  int seconds;
  int hundredths;
};

// What the local clock read at a moment given in UTC (hundredths left 0), by the system's time
// zone rules; the moment itself where the system cannot say.
LocalTime local_time_of_utc(const LocalTime& utc);

// --- what a run asks of the system ---------------------------------------------------------

class Host {
 public:
  virtual ~Host() = default;

  // --- files -----------------------------------------------------------------------------

  // Opens the existing file `path` (a host path) with `access`; never creates one and never
  // waits, not even for the other end of a FIFO. Refusals: kFileNotFound, kPathNotFound,
  // kAccessDenied (also for a folder, and for a read-only file opened to write, even by a
  // privileged user), kSharingViolation or kLockViolation while another program's use of the
  // file collides with `sharing`, kNameTooLong, kWriteProtected, kUnknownUnit, kNotReady,
  // kNoHandleLeft, or another number.
  virtual Error open_file(const std::string& path, FileAccess access, Sharing sharing,
                          OpenFile* file) = 0;

  // Creates the missing file `path` with ordinary attributes and closes it again. Refusals as
  // open_file; a full disk or directory gives kDiskFull or kCannotMake.
  virtual Error create_file(const std::string& path) = 0;

  // Whether this process may write the existing file `path` as open_file would let it (a folder,
  // or a read-only file even to a privileged user, refuses with kAccessDenied) or, where there is
  // none, create it in its folder. Only asks: nothing is opened, created or locked.
  virtual Error write_access(const std::string& path) = 0;

  // Reads up to `capacity` bytes; `*got` is 0 at the end of the file.
  virtual Error read_file(Handle handle, char* buffer, std::size_t capacity, std::size_t* got) = 0;

  // Writes until all is taken or the file refuses; `*taken` counts what the file took either way.
  // A disk that takes nothing more refuses with kDiskFull.
  virtual Error write_file(Handle handle, const char* bytes, std::size_t count,
                           std::size_t* taken) = 0;

  virtual Error seek_file(Handle handle, std::uint64_t offset) = 0;      // from the start
  virtual Error truncate_file(Handle handle, std::uint64_t length) = 0;  // the position stays
  // The handle is gone afterwards even when this refuses.
  virtual Error close_file(Handle handle) = 0;

  // A file that another program shows whole (the notice) is replaced whole: its new content goes
  // to a file of its own beside it, which then takes its place in one step, so that a reader
  // finds the old content or the new, never a part of one or a mix, whatever stops the run.
  //
  // Makes a new, empty file in the folder of the file `path` leads to (through symbolic links),
  // under a name that no other run uses and that no DOS name reaches, with the permissions and
  // owner of that file, and opens it to write (`file`, `*replacement` its host path). Refused
  // where the file cannot be replaced so: kInvalidFunction when a replacement would not be the
  // same file to other programs (it has other names, hard links; its owner or group cannot be
  // given; it is a link the host cannot follow), or the refusal to make a file in the folder.
  virtual Error create_replacement(const std::string& path, std::string* replacement,
                                   OpenFile* file) = 0;
  // Puts the closed file `replacement` in the place of the file `path` leads to, in one step.
  // kSharingViolation while another program has that file open in a way that keeps it in place
  // (Windows), which ends as a collision of an open does.
  virtual Error replace_file(const std::string& replacement, const std::string& path) = 0;
  // Removes the file `path` (a replacement that will not be used).
  virtual Error remove_file(const std::string& path) = 0;

  // Who owns the existing file `path`, when it is not this process's effective user: the owner's
  // name (or number); nullopt when it is ours, or there is no owner to tell (Windows, no file).
  virtual std::optional<std::string> other_owner(const std::string& path) = 0;

  // Whether `path` (a file, or where one would be made) lies on a folder shared over the network
  // (NFS, SMB), where another machine's door holds a lock for longer than one here does.
  virtual bool on_network_share(const std::string& path) {
    (void)path;
    return false;
  }

  // --- folders, drives and devices -------------------------------------------------------
  // A drive is a letter A to Z. The POSIX host has one drive, C:, whose root is "/" and whose
  // current folder is the working directory; the Windows host has the system's drive letters,
  // each with its own current folder.

  virtual char current_drive() = 0;

  // The current folder of `drive` as its components from the drive's root, spelt as the host
  // spells them (an empty list at the root); nullopt when the drive has no current folder that
  // can be had (no such drive, no medium, or the folder is gone).
  virtual std::optional<std::vector<std::string>> current_folder(char drive) = 0;

  // The host path of `drive`'s root folder ("/", "D:\"). Refusals: kPathNotFound when there is
  // no such drive, kNotReady when it has no medium.
  virtual Error drive_root(char drive, std::string* root) = 0;

  // The host path of `entry` (one name, no separator) in the folder `folder` (a host path).
  virtual std::string path_in(const std::string& folder, std::string_view entry) = 0;

  // The host path of the folder that holds the entry `path` names: the path without its last
  // entry ("/" for an entry of the root); empty for a path with no folder in it.
  virtual std::string folder_of_path(std::string_view path) = 0;

  // Whether `path` names anything: a file, a folder or a device.
  virtual bool path_exists(const std::string& path) = 0;

  // The names of the entries of `folder`, "." and ".." included where the host lists them.
  // Refusals: kAccessDenied when the folder may not be read, another number when it is not there.
  virtual Error list_folder(const std::string& folder, std::vector<std::string>* names) = 0;

  // The host path of a device.
  virtual std::string device_path(Device device) = 0;

  // --- standard streams and the terminal -------------------------------------------------

  virtual Handle standard_input() = 0;
  virtual Handle standard_output() = 0;
  virtual Handle standard_error() = 0;

  virtual bool is_terminal(Handle handle) = 0;

  // True when both handles lead to the same file (one open, or the same file opened twice).
  virtual bool same_file(Handle a, Handle b) = 0;

  // Readies the terminal on `output` for the console's escape sequences (colours, cursor, scroll
  // region) and says whether it takes UTF-8; otherwise the console writes ASCII look-alikes.
  virtual bool start_terminal(Handle output) = 0;

  // Puts back what start_terminal changed.
  virtual void end_terminal(Handle output) = 0;

  // Rows and columns of the terminal on `handle`; false when it does not say.
  virtual bool terminal_size(Handle handle, int& rows, int& columns) = 0;

  // Writes all of `bytes` as far as the handle takes them, without translating any byte; a
  // refused or short write loses the rest, which the console ignores. False when it did.
  virtual bool write_bytes(Handle handle, std::string_view bytes) = 0;

  // The key wait of the key prompt on the terminal `input`: keys typed ahead are discarded after
  // a short pause, then one key is waited for, not echoed, with no line editing and no signal
  // keys; what else that key sent (the rest of an arrow or function key's sequence) is discarded
  // too, and the terminal is put back as it was.
  virtual void wait_for_key(Handle input) = 0;

  // --- system log ----------------------------------------------------------------------

  // One message to the system log under the ident "twincatch" (facility user on POSIX, with the
  // process id), whatever the standard streams are; lost without a word when there is no log.
  virtual void write_system_log(SystemLogPriority priority, std::string_view message) = 0;

  // --- clock -----------------------------------------------------------------------------

  // Local civil time from the host's clock.
  virtual LocalTime local_time() = 0;

  // A clock that only goes forward, for waiting: milliseconds from an arbitrary start.
  virtual std::uint64_t steady_milliseconds() = 0;

  virtual void sleep_milliseconds(int milliseconds) = 0;
};

// This system's own host, for the whole process.
Host& system_host();

// A host that passes every call on to another, for a host that changes only a few (as
// twincatch-check's keeps the writes of the door's run in memory).
class HostWrapper : public Host {
 public:
  explicit HostWrapper(Host& target) : target_(target) {}
  Host& target() { return target_; }

  Error open_file(const std::string& path, FileAccess access, Sharing sharing,
                  OpenFile* file) override {
    return target_.open_file(path, access, sharing, file);
  }
  Error create_file(const std::string& path) override { return target_.create_file(path); }
  Error write_access(const std::string& path) override { return target_.write_access(path); }
  Error read_file(Handle handle, char* buffer, std::size_t capacity, std::size_t* got) override {
    return target_.read_file(handle, buffer, capacity, got);
  }
  Error write_file(Handle handle, const char* bytes, std::size_t count,
                   std::size_t* taken) override {
    return target_.write_file(handle, bytes, count, taken);
  }
  Error seek_file(Handle handle, std::uint64_t offset) override {
    return target_.seek_file(handle, offset);
  }
  Error truncate_file(Handle handle, std::uint64_t length) override {
    return target_.truncate_file(handle, length);
  }
  Error close_file(Handle handle) override { return target_.close_file(handle); }
  Error create_replacement(const std::string& path, std::string* replacement,
                           OpenFile* file) override {
    return target_.create_replacement(path, replacement, file);
  }
  Error replace_file(const std::string& replacement, const std::string& path) override {
    return target_.replace_file(replacement, path);
  }
  Error remove_file(const std::string& path) override { return target_.remove_file(path); }
  bool on_network_share(const std::string& path) override { return target_.on_network_share(path); }
  std::optional<std::string> other_owner(const std::string& path) override {
    return target_.other_owner(path);
  }
  char current_drive() override { return target_.current_drive(); }
  std::optional<std::vector<std::string>> current_folder(char drive) override {
    return target_.current_folder(drive);
  }
  Error drive_root(char drive, std::string* root) override {
    return target_.drive_root(drive, root);
  }
  std::string path_in(const std::string& folder, std::string_view entry) override {
    return target_.path_in(folder, entry);
  }
  std::string folder_of_path(std::string_view path) override {
    return target_.folder_of_path(path);
  }
  bool path_exists(const std::string& path) override { return target_.path_exists(path); }
  Error list_folder(const std::string& folder, std::vector<std::string>* names) override {
    return target_.list_folder(folder, names);
  }
  std::string device_path(Device device) override { return target_.device_path(device); }
  Handle standard_input() override { return target_.standard_input(); }
  Handle standard_output() override { return target_.standard_output(); }
  Handle standard_error() override { return target_.standard_error(); }
  bool is_terminal(Handle handle) override { return target_.is_terminal(handle); }
  bool same_file(Handle a, Handle b) override { return target_.same_file(a, b); }
  bool start_terminal(Handle output) override { return target_.start_terminal(output); }
  void end_terminal(Handle output) override { target_.end_terminal(output); }
  bool terminal_size(Handle handle, int& rows, int& columns) override {
    return target_.terminal_size(handle, rows, columns);
  }
  bool write_bytes(Handle handle, std::string_view bytes) override {
    return target_.write_bytes(handle, bytes);
  }
  void wait_for_key(Handle input) override { target_.wait_for_key(input); }
  void write_system_log(SystemLogPriority priority, std::string_view message) override {
    target_.write_system_log(priority, message);
  }
  LocalTime local_time() override { return target_.local_time(); }
  std::uint64_t steady_milliseconds() override { return target_.steady_milliseconds(); }
  void sleep_milliseconds(int milliseconds) override { target_.sleep_milliseconds(milliseconds); }

 private:
  Host& target_;
};

}  // namespace textio::host
