/*
 * Puts the free functions of textio::host behind the virtual Host interface, so that code holding
 * a Host& reaches the real system through it. Arguments, out parameters and results pass through
 * unchanged, with no check, retry or lock added here. The object has no fields: state that lasts
 * between calls, such as the saved console mode on Windows, lives behind the free functions and is
 * shared with code that calls them directly.
 */
#include "textio/host/host_system.h"

namespace textio::host {
namespace {

// Each member is the plain function of the same name: this system's own answer.
class SystemHost final : public Host {
 public:
  Error open_file(const std::string& path, FileAccess access, Sharing sharing,
                  OpenFile* file) override {
    // The host:: qualifier is needed in these bodies: an unqualified open_file would find this
    // member first and call itself without end.
    return host::open_file(path, access, sharing, file);
  }
  Error create_file(const std::string& path) override { return host::create_file(path); }
  Error write_access(const std::string& path) override { return host::write_access(path); }
  Error read_file(Handle handle, char* buffer, std::size_t capacity, std::size_t* got) override {
    return host::read_file(handle, buffer, capacity, got);
  }
  Error write_file(Handle handle, const char* bytes, std::size_t count,
                   std::size_t* taken) override {
    return host::write_file(handle, bytes, count, taken);
  }
  Error seek_file(Handle handle, std::uint64_t offset) override {
    return host::seek_file(handle, offset);
  }
  Error truncate_file(Handle handle, std::uint64_t length) override {
    return host::truncate_file(handle, length);
  }
  Error close_file(Handle handle) override { return host::close_file(handle); }
  Error create_replacement(const std::string& path, std::string* replacement,
                           OpenFile* file) override {
    return host::create_replacement(path, replacement, file);
  }
  Error replace_file(const std::string& replacement, const std::string& path) override {
    return host::replace_file(replacement, path);
  }
  Error remove_file(const std::string& path) override { return host::remove_file(path); }
  std::optional<std::string> other_owner(const std::string& path) override {
    return host::other_owner(path);
  }
  char current_drive() override { return host::current_drive(); }
  std::optional<std::vector<std::string>> current_folder(char drive) override {
    return host::current_folder(drive);
  }
  Error drive_root(char drive, std::string* root) override { return host::drive_root(drive, root); }
  std::string path_in(const std::string& folder, std::string_view entry) override {
    return host::path_in(folder, entry);
  }
  std::string folder_of_path(std::string_view path) override { return host::folder_of_path(path); }
  bool path_exists(const std::string& path) override { return host::path_exists(path); }
  Error list_folder(const std::string& folder, std::vector<std::string>* names) override {
    return host::list_folder(folder, names);
  }
  std::string device_path(Device device) override { return host::device_path(device); }
  Handle standard_input() override { return host::standard_input(); }
  Handle standard_output() override { return host::standard_output(); }
  Handle standard_error() override { return host::standard_error(); }
  bool is_terminal(Handle handle) override { return host::is_terminal(handle); }
  // On Windows two console handles count as the same even when their values differ; pipes match
  // only when the handles are equal.
  bool same_file(Handle a, Handle b) override { return host::same_file(a, b); }
  // Pair a start with end_terminal on the same handle before starting again: Windows keeps a
  // single saved console mode, and a second start would overwrite it with the changed one.
  bool start_terminal(Handle output) override { return host::start_terminal(output); }
  void end_terminal(Handle output) override { host::end_terminal(output); }
  // On Windows the visible window counts, not the whole buffer: Top 100 and Bottom 124 give 25
  // rows.
  bool terminal_size(Handle handle, int& rows, int& columns) override {
    return host::terminal_size(handle, rows, columns);
  }
  bool write_bytes(Handle handle, std::string_view bytes) override {
    return host::write_bytes(handle, bytes);
  }
  // On Windows keys typed beforehand are flushed first, and a modifier such as Shift pressed alone
  // does not end the wait.
  void wait_for_key(Handle input) override { host::wait_for_key(input); }
  void write_system_log(SystemLogPriority priority, std::string_view message) override {
    host::write_system_log(priority, message);
  }
  bool on_network_share(const std::string& path) override { return host::on_network_share(path); }
  LocalTime local_time() override { return host::local_time(); }
  std::uint64_t steady_milliseconds() override { return host::steady_milliseconds(); }
  void sleep_milliseconds(int milliseconds) override { host::sleep_milliseconds(milliseconds); }
};

}  // namespace

// Built on the first call, and only once even if threads race for it; callers share the object and
// must not delete it.
Host& system_host() {
  static SystemHost host;
  return host;
}

}  // namespace textio::host
