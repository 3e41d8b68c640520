#pragma once
// Inside the host only: this system's answers to what Host asks, as plain functions, one per
// member of Host with the same name and meaning (textio/host/host.h). host_<os>_*.cc define
// them; system_host.cc makes them the system's Host. The rest of the door reaches them only
// through a Host.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textio/host/host.h"

namespace textio::host {

Error open_file(const std::string& path, FileAccess access, Sharing sharing, OpenFile* file);
Error create_file(const std::string& path);
Error write_access(const std::string& path);
Error read_file(Handle handle, char* buffer, std::size_t capacity, std::size_t* got);
Error write_file(Handle handle, const char* bytes, std::size_t count, std::size_t* taken);
Error seek_file(Handle handle, std::uint64_t offset);
Error truncate_file(Handle handle, std::uint64_t length);
Error close_file(Handle handle);
Error create_replacement(const std::string& path, std::string* replacement, OpenFile* file);
Error replace_file(const std::string& replacement, const std::string& path);
Error remove_file(const std::string& path);
std::optional<std::string> other_owner(const std::string& path);
bool on_network_share(const std::string& path);

char current_drive();
std::optional<std::vector<std::string>> current_folder(char drive);
Error drive_root(char drive, std::string* root);
std::string path_in(const std::string& folder, std::string_view entry);
std::string folder_of_path(std::string_view path);
bool path_exists(const std::string& path);
Error list_folder(const std::string& folder, std::vector<std::string>* names);
std::string device_path(Device device);

Handle standard_input();
Handle standard_output();
Handle standard_error();
bool is_terminal(Handle handle);
bool same_file(Handle a, Handle b);
bool start_terminal(Handle output);
void end_terminal(Handle output);
bool terminal_size(Handle handle, int& rows, int& columns);
bool write_bytes(Handle handle, std::string_view bytes);
void wait_for_key(Handle input);

void write_system_log(SystemLogPriority priority, std::string_view message);

LocalTime local_time();
std::uint64_t steady_milliseconds();
void sleep_milliseconds(int milliseconds);

}  // namespace textio::host
