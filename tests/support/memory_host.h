#pragma once
// A host made of memory, for running the door's operations, or a whole door run, in the test
// process on either build: a file system with long names (which the door lists and resolves
// to 8.3 names as on any host), other programs that hold files (the door's open then collides
// as DOS sharing would), read-only files, a disk that fills after a number of bytes, a chosen
// refusal at the Nth call, a stop at the Nth call (the state a killed run leaves), a fixed
// clock and standard streams kept as bytes.
//
// Paths are POSIX-like: drive C: is "/", folders are separated by '/', names are case-sensitive.
// Calls are counted in order: every file, folder and drive call (open, create, the access
// question, read, write, seek, truncate, close, a replacement made, put in place or removed,
// list, drive root), not the console, the log or the clock, so that a sweep can fault each of a
// run's file calls in turn.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textio/host/host.h"

namespace twincatch_test {

// Thrown by the call a stop was set at (MemoryHost::stop_at_call), after which the host changes
// nothing more: its files are what a run killed at that call leaves.
struct HostStopped {
  std::uint64_t call;
};

class MemoryHost : public textio::host::Host {
 public:
  using Error = textio::host::Error;
  using Handle = textio::host::Handle;

  MemoryHost();

  // --- the file system, as a test sets it up and reads it after --------------------------
  // Folders on the way are made too. `path` is absolute ("/bbs/door.cfg").
  void add_folder(std::string_view path);
  void add_file(std::string_view path, std::string_view bytes);
  // Gone, if there.
  void remove(std::string_view path);
  bool has_file(std::string_view path) const;
  // The bytes of a file; fails the test (ADD_FAILURE) and gives "" when there is none.
  std::string file(std::string_view path) const;
  // The files under `folder`, by their paths from it ("sub/file"), folders left out.
  std::map<std::string, std::string> files_under(std::string_view folder) const;
  // A file that no one may write, or a folder in which nothing may be made.
  void make_read_only(std::string_view path);
  // A file that no one may open at all.
  void make_unreadable(std::string_view path);
  // No file may grow past `bytes`: a write takes what fits and refuses the rest with kDiskFull,
  // as a POSIX file-size limit does.
  void limit_file_size(std::uint64_t bytes) { file_size_limit_ = bytes; }
  // The working folder (drive C:'s current folder).
  void set_current_folder(std::string_view path);

  // --- other programs --------------------------------------------------------------------
  // Another program has `path` open: for writing (`writes`, everybody else kept out) or for
  // reading (writers kept out). The door's colliding opens are refused with `refusal`
  // (kSharingViolation, or kLockViolation as a host with record locks says it) until the hold
  // ends: at release(), or once the steady clock has gone `for_milliseconds` on (0: never).
  void hold(std::string_view path, bool writes, std::uint64_t for_milliseconds = 0,
            Error refusal = textio::host::kSharingViolation);
  void release(std::string_view path);

  // --- faults ----------------------------------------------------------------------------
  // All files together hold at most `bytes` (counted from now on, over what they hold now); a
  // write takes what fits and refuses the rest with kDiskFull.
  void fill_disk_after(std::uint64_t bytes);
  // Call number `call` (1 for the first counted call from the host's making) is refused with
  // `error` and does nothing.
  void refuse_call(std::uint64_t call, Error error);
  // Call number `call` throws HostStopped before it does anything; every later call changes
  // nothing and is refused with kGeneralFailure.
  void stop_at_call(std::uint64_t call);
  // Counted calls so far.
  std::uint64_t calls() const { return calls_; }

  // --- clock, standard streams, log ------------------------------------------------------
  void set_local_time(textio::host::LocalTime time) { local_time_ = time; }
  std::uint64_t slept_milliseconds() const { return slept_; }
  std::string standard_output_bytes() const { return streams_[1]; }
  std::string standard_error_bytes() const { return streams_[2]; }
  struct LogLine {
    textio::host::SystemLogPriority priority;
    std::string message;
  };
  const std::vector<LogLine>& log() const { return log_; }
  // Handles the door has open now.
  std::size_t open_handles() const { return handles_.size(); }

  // --- Host ------------------------------------------------------------------------------
  Error open_file(const std::string& path, textio::host::FileAccess access,
                  textio::host::Sharing sharing, textio::host::OpenFile* file) override;
  Error create_file(const std::string& path) override;
  Error write_access(const std::string& path) override;
  Error read_file(Handle handle, char* buffer, std::size_t capacity, std::size_t* got) override;
  Error write_file(Handle handle, const char* bytes, std::size_t count,
                   std::size_t* taken) override;
  Error seek_file(Handle handle, std::uint64_t offset) override;
  Error truncate_file(Handle handle, std::uint64_t length) override;
  Error close_file(Handle handle) override;
  // A replacement is made beside its file as "/folder/.NAME.twincatch-N"; another program's
  // hold (hold()) on the file keeps it in place, as on Windows.
  Error create_replacement(const std::string& path, std::string* replacement,
                           textio::host::OpenFile* file) override;
  Error replace_file(const std::string& replacement, const std::string& path) override;
  Error remove_file(const std::string& path) override;
  std::optional<std::string> other_owner(const std::string&) override { return std::nullopt; }
  char current_drive() override { return 'C'; }
  std::optional<std::vector<std::string>> current_folder(char drive) override;
  Error drive_root(char drive, std::string* root) override;
  std::string path_in(const std::string& folder, std::string_view entry) override;
  std::string folder_of_path(std::string_view path) override;
  bool path_exists(const std::string& path) override;
  Error list_folder(const std::string& folder, std::vector<std::string>* names) override;
  std::string device_path(textio::host::Device device) override;
  Handle standard_input() override { return static_cast<Handle>(0); }
  Handle standard_output() override { return static_cast<Handle>(1); }
  Handle standard_error() override { return static_cast<Handle>(2); }
  bool is_terminal(Handle) override { return false; }
  bool same_file(Handle a, Handle b) override { return a == b; }
  bool start_terminal(Handle) override { return false; }
  void end_terminal(Handle) override {}
  bool terminal_size(Handle, int&, int&) override { return false; }
  bool write_bytes(Handle handle, std::string_view bytes) override;
  void wait_for_key(Handle) override {}
  void write_system_log(textio::host::SystemLogPriority priority,
                        std::string_view message) override {
    log_.push_back({priority, std::string(message)});
  }
  textio::host::LocalTime local_time() override { return local_time_; }
  std::uint64_t steady_milliseconds() override { return now_; }
  void sleep_milliseconds(int milliseconds) override;

 private:
  struct Node {
    bool folder = false;
    bool read_only = false;
    bool unreadable = false;
    std::string bytes;
  };
  struct Hold {
    bool writes;
    std::uint64_t until;  // 0: until released
    Error refusal;
  };
  struct OpenHandle {
    std::string path;  // empty for the null device
    bool device = false;
    bool reads = false;
    bool writes = false;
    std::uint64_t position = 0;
  };

  // Counts the call; the refusal chosen for it, or kSuccess. Throws at a stop.
  Error count_call();
  Node* find(std::string_view path);
  const Node* find(std::string_view path) const;
  std::uint64_t used_bytes() const;
  std::optional<Error> collision(const std::string& path, bool writes);

  std::map<std::string, Node, std::less<>> nodes_;
  std::map<std::string, Hold, std::less<>> holds_;
  std::map<std::intptr_t, OpenHandle> handles_;
  std::intptr_t next_handle_ = 100;
  unsigned replacements_made_ = 0;
  std::string current_folder_ = "/";
  std::optional<std::uint64_t> disk_capacity_;
  std::optional<std::uint64_t> file_size_limit_;
  std::map<std::uint64_t, Error> refusals_;
  std::optional<std::uint64_t> stop_at_;
  bool stopped_ = false;
  std::uint64_t calls_ = 0;
  std::uint64_t now_ = 0;
  std::uint64_t slept_ = 0;
  textio::host::LocalTime local_time_{2001, 3, 7, 14, 5, 0, 0};
  std::string streams_[3];
  std::vector<LogLine> log_;
};

}  // namespace twincatch_test
