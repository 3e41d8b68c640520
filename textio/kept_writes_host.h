#pragma once
// A host for twincatch-check's run of the door over a node's real files: every open is judged
// by the real host, refusals and sharing and all, and every read reads the real file, but what
// the run would write is kept here and the disk is left as it was. A missing file is not made:
// the real host is asked whether it could be.
//
// An open for writing opens the file for reading only, with the same sharing, once the real
// host has said that it could be written: the check then holds a file no longer and no harder
// than a reader, and a node's door is never kept out by it for longer than by a reader.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "textio/host/host.h"

namespace textio {

class KeptWritesHost final : public host::HostWrapper {
 public:
  explicit KeptWritesHost(host::Host& real) : host::HostWrapper(real) {}

  struct KeptWrite {
    std::string host_path;
    std::string bytes;  // what was written, in order; a cut drops what lies past it
  };
  // What each file opened for writing and closed since the last call would have received.
  std::vector<KeptWrite> take_kept_writes();
  // What went to standard output, standard error and the system log since the last call.
  std::string take_console_text();
  std::vector<std::string> take_log_lines();
  // Reads of the host file `host_path` give `bytes` in place of the file's own from now on
  // (the open is still the real host's, refusals and all): what a wrapper that converts the
  // file would hand the door. An empty `host_path` ends it.
  void read_as(std::string host_path, std::string bytes);

  host::Error open_file(const std::string& path, host::FileAccess access, host::Sharing sharing,
                        host::OpenFile* file) override;
  host::Error create_file(const std::string& path) override;
  host::Error read_file(host::Handle handle, char* buffer, std::size_t capacity,
                        std::size_t* got) override;
  host::Error write_file(host::Handle handle, const char* bytes, std::size_t count,
                         std::size_t* taken) override;
  host::Error seek_file(host::Handle handle, std::uint64_t offset) override;
  host::Error truncate_file(host::Handle handle, std::uint64_t length) override;
  host::Error close_file(host::Handle handle) override;
  // No replacement is made: the run writes its file in place, which is kept as any write is.
  host::Error create_replacement(const std::string&, std::string*, host::OpenFile*) override {
    return host::kInvalidFunction;
  }
  host::Error replace_file(const std::string&, const std::string&) override {
    return host::kInvalidFunction;
  }
  host::Error remove_file(const std::string&) override { return host::kInvalidFunction; }
  bool is_terminal(host::Handle handle) override;
  bool start_terminal(host::Handle) override { return false; }
  void end_terminal(host::Handle) override {}
  bool write_bytes(host::Handle handle, std::string_view bytes) override;
  void wait_for_key(host::Handle) override {}
  void write_system_log(host::SystemLogPriority priority, std::string_view message) override;

 private:
  struct Kept {
    std::string host_path;
    bool real = true;  // a real handle for reading lies behind it
    std::string bytes;
  };
  struct Given {
    std::string bytes;
    std::size_t at = 0;
  };
  std::string given_path_;
  std::string given_bytes_;
  std::map<host::Handle, Given> given_;    // handles of given_path_ opened for reading
  std::map<host::Handle, Kept> kept_;      // handles opened for writing
  std::set<std::string> made_;             // files the run would have made
  std::intptr_t next_memory_handle_ = -2;  // handles with no real file behind them
  std::vector<KeptWrite> closed_;
  std::string console_;
  std::vector<std::string> log_;
};

}  // namespace textio
