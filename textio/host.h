#pragma once
// The host's system calls, behind plain functions. Their only implementation on this host is
// textio/host_posix.cc; nothing else in the door calls the operating system.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace textio::host {

// --- process ---------------------------------------------------------------------------

// Offset of a code address from the program's load base (what addr2line reads).
std::uint32_t code_offset(const void* address);

// --- files -----------------------------------------------------------------------------
// Each returns 0 or the errno value of the refusal; EINTR is retried inside.

enum class FileAccess { read_only, write_only, read_write };

struct FileInfo {
  bool directory = false;
  bool character_device = false;
  bool writable_by_someone = false;  // any of the permission bits 0222
  std::uint64_t size = 0;
};

int open_file(const std::string& path, FileAccess access, int* fd);  // never creates
int create_file(const std::string& path);  // creates a missing file (mode 0666 less umask), closed
int read_file(int fd, char* buffer, std::size_t capacity, std::size_t* got);  // got 0 at the end
// Writes until all is taken or a refusal; `taken` counts what the file took in either case.
int write_file(int fd, const char* bytes, std::size_t count, std::size_t* taken);
int seek_file(int fd, std::uint64_t offset);
int truncate_file(int fd, std::uint64_t length);
int close_file(int fd);
int file_info(int fd, FileInfo* info);
int path_info(const std::string& path, FileInfo* info);
int list_directory(const std::string& path, std::vector<std::string>* names);
int lock_file(int fd, bool exclusive);  // does not wait: EWOULDBLOCK while another holds it
int current_directory(std::string* path);
bool is_terminal(int fd);

// --- terminal and standard streams -----------------------------------------------------

inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Opens the null device on any of descriptors 0 to 2 that the host left closed, so that no
// file the door opens later takes one of their numbers and receives console output.
void keep_standard_streams_open();

// Rows and columns of the terminal on `fd`; false when it does not say.
bool terminal_size(int fd, int& rows, int& columns);

// Writes all of `bytes` to `fd` as far as it takes them; a refused or short write loses the
// rest, which the console ignores.
void write_bytes(int fd, std::string_view bytes);

// True when both descriptors lead to the same file (one open, or the same file opened twice).
bool same_file(int fd_a, int fd_b);

// The break keys, a closed reader and a file-size limit end nothing: SIGINT, SIGQUIT, SIGPIPE and
// SIGXFSZ are ignored.
void ignore_break_and_broken_pipe();

// Takes the character set from the environment's locale; true when it is UTF-8.
bool locale_is_utf8();

// The key wait of the key prompt on terminal `fd`: no echo, no line editing, no signal keys;
// after a short pause the keys typed ahead are discarded, one byte is read, and the terminal
// is put back as it was.
void wait_for_key(int fd);

// --- clock -----------------------------------------------------------------------------

// Local civil time from the system clock; hundredths are the nanoseconds cut to 1/100 s.
struct LocalTime {
  int year;
  int month;  // 1 to 12
  int day;    // 1 to 31
  int hours;
  int minutes;
  int seconds;
  int hundredths;
};
LocalTime local_time();

}  // namespace textio::host
