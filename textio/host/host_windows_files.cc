// Files, folders, drives and devices on Windows: files through CreateFileW with DOS's sharing
// carried by share modes, the system's drive letters with each drive's own current folder.

#include <windows.h>

#include <cstdint>
#include <cwctype>
#include <string>

#include "textio/host/host.h"
#include "textio/host/host_windows_internal.h"

namespace textio::host {
namespace {

using windows::bytes_from_wide;
using windows::kLargestTransfer;
using windows::last_error;
using windows::native;
using windows::ours;
using windows::wide_from_bytes;

constexpr const char* kNullDevice = "NUL";
constexpr const char* kConsoleDevice = "CON";

bool is_drive_letter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

std::wstring drive_prefix(char drive) { return {static_cast<wchar_t>(drive), L':'}; }

std::wstring current_directory_wide() {
  const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return {};
  std::wstring path(needed, L'\0');
  const DWORD got = ::GetCurrentDirectoryW(needed, path.data());
  path.resize(got < needed ? got : 0);
  return path;
}

// A drive letter that names a drive the system has.
bool drive_exists(char drive) {
  const std::wstring root = drive_prefix(drive) + L"\\";
  return ::GetDriveTypeW(root.c_str()) != DRIVE_NO_ROOT_DIR;
}

// Whether the drive has its medium; asks the drive, without a dialog (see
// keep_standard_streams_open).
Error drive_readiness(char drive) {
  const std::wstring root = drive_prefix(drive) + L"\\";
  ULARGE_INTEGER free{};
  if (::GetDiskFreeSpaceExW(root.c_str(), &free, nullptr, nullptr)) return kSuccess;
  return last_error() == kNotReady ? kNotReady : kSuccess;
}

}  // namespace

// --- files -----------------------------------------------------------------------------

Error open_file(const std::string& path, FileAccess access, Sharing sharing, OpenFile* file) {
  DWORD desired = 0;
  switch (access) {
    case FileAccess::read_only:
      desired = GENERIC_READ;
      break;
    case FileAccess::write_only:
      desired = GENERIC_WRITE;
      break;
    case FileAccess::read_write:
      desired = GENERIC_READ | GENERIC_WRITE;
      break;
  }
  // DOS's deny-none lets every other program at the file; its compatibility mode, as other
  // nodes see it, keeps writers out while the door reads and everybody out while it writes.
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  if (sharing == Sharing::compatibility)
    share = access == FileAccess::read_only ? FILE_SHARE_READ : 0;
  std::wstring name = wide_from_bytes(path);
  // CON is two devices on Windows: the keyboard to read, the screen to write.
  if (path == kConsoleDevice) {
    name = access == FileAccess::read_only ? L"CONIN$" : L"CONOUT$";
    desired = GENERIC_READ | GENERIC_WRITE;
    share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  }
  const HANDLE handle = ::CreateFileW(name.c_str(), desired, share, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_error();

  const DWORD type = ::GetFileType(handle);
  // A read-only file refuses a writer, administrators included, as Windows itself does; wine run
  // by root would let it through.
  BY_HANDLE_FILE_INFORMATION about{};
  if (access != FileAccess::read_only && type == FILE_TYPE_DISK &&
      ::GetFileInformationByHandle(handle, &about) &&
      (about.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    ::CloseHandle(handle);
    return kAccessDenied;
  }
  file->handle = ours(handle);
  file->character_device = type == FILE_TYPE_CHAR;
  file->other_kind = type != FILE_TYPE_CHAR && type != FILE_TYPE_DISK;
  DWORD mode = 0;
  file->terminal = file->character_device && ::GetConsoleMode(handle, &mode);
  file->size = 0;
  if (type == FILE_TYPE_DISK) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle, &size)) {
      const Error error = last_error();
      ::CloseHandle(handle);
      return error;
    }
    file->size = static_cast<std::uint64_t>(size.QuadPart);
  }
  return kSuccess;
}

Error create_file(const std::string& path) {
  const std::wstring name = wide_from_bytes(path);
  const HANDLE handle =
      ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Another node made it in the meantime: it is there, which is all the create is for.
    if (::GetLastError() == ERROR_FILE_EXISTS) return kSuccess;
    return last_error();
  }
  return ::CloseHandle(handle) ? kSuccess : last_error();
}

std::optional<std::string> other_owner(const std::string&) { return std::nullopt; }

bool on_network_share(const std::string& path) {
  if (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') &&
      (path[1] == '\\' || path[1] == '/')) {
    return true;  // \\server\share
  }
  if (path.size() < 2 || path[1] != ':') return false;
  const wchar_t root[] = {static_cast<wchar_t>(path[0]), L':', L'\\', L'\0'};
  return ::GetDriveTypeW(root) == DRIVE_REMOTE;
}

std::optional<std::string> give_owner_of(const std::string&, const std::string&) {
  return std::nullopt;
}

Error write_access(const std::string& path) {
  const std::wstring name = wide_from_bytes(path);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
      return kAccessDenied;
    }
    // The file's access list answers only to an open: one that shares everything and is
    // closed at once, so that no other program notices it. A file another program holds is
    // writable once it lets go.
    const HANDLE probe = ::CreateFileW(name.c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? kSuccess
                                                                               : last_error();
    }
    ::CloseHandle(probe);
    return kSuccess;
  }
  const DWORD missing = ::GetLastError();
  if (missing != ERROR_FILE_NOT_FOUND) return last_error();
  // Where there is none yet: its folder must be there to hold it.
  const std::size_t separator = path.find_last_of("\\/");
  const std::string folder = separator == std::string::npos ? "." : path.substr(0, separator + 1);
  const DWORD folder_attributes = ::GetFileAttributesW(wide_from_bytes(folder).c_str());
  if (folder_attributes == INVALID_FILE_ATTRIBUTES) return last_error();
  return (folder_attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? kSuccess : kPathNotFound;
}

Error read_file(Handle handle, char* buffer, std::size_t capacity, std::size_t* got) {
  DWORD read = 0;
  const DWORD asked = capacity < kLargestTransfer ? static_cast<DWORD>(capacity) : kLargestTransfer;
  *got = 0;
  if (!::ReadFile(native(handle), buffer, asked, &read, nullptr)) {
    // A pipe whose writer has gone is at its end, as a file is.
    if (::GetLastError() == ERROR_BROKEN_PIPE || ::GetLastError() == ERROR_HANDLE_EOF) {
      return kSuccess;
    }
    return last_error();
  }
  *got = read;
  return kSuccess;
}

Error write_file(Handle handle, const char* bytes, std::size_t count, std::size_t* taken) {
  *taken = 0;
  while (*taken < count) {
    const std::size_t left = count - *taken;
    const DWORD asked = left < kLargestTransfer ? static_cast<DWORD>(left) : kLargestTransfer;
    DWORD written = 0;
    if (!::WriteFile(native(handle), bytes + *taken, asked, &written, nullptr)) {
      *taken += written;
      return last_error();
    }
    if (written == 0) return kDiskFull;
    *taken += written;
  }
  return kSuccess;
}

Error seek_file(Handle handle, std::uint64_t offset) {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(offset);
  return ::SetFilePointerEx(native(handle), to, nullptr, FILE_BEGIN) ? kSuccess : last_error();
}

Error truncate_file(Handle handle, std::uint64_t length) {
  const HANDLE file = native(handle);
  LARGE_INTEGER position{};
  LARGE_INTEGER zero{};
  if (!::SetFilePointerEx(file, zero, &position, FILE_CURRENT)) return last_error();
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(length);
  Error error = kSuccess;
  if (!::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !::SetEndOfFile(file)) {
    error = last_error();
  }
  ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN);
  return error;
}

Error close_file(Handle handle) { return ::CloseHandle(native(handle)) ? kSuccess : last_error(); }

// --- replacing a file whole ------------------------------------------------------------

Error create_replacement(const std::string& path, std::string* replacement, OpenFile* file) {
  const std::wstring name = wide_from_bytes(path);
  // Opened for nothing but its facts, sharing everything, so that no other program notices.
  const HANDLE old =
      ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (old == INVALID_HANDLE_VALUE) return last_error();
  BY_HANDLE_FILE_INFORMATION about{};
  const bool known = ::GetFileInformationByHandle(old, &about);
  ::CloseHandle(old);
  if (!known) return last_error();
  // A link would be replaced as a link, and a file with other names keeps its old content there.
  if ((about.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || about.nNumberOfLinks != 1) {
    return kInvalidFunction;
  }
  const DWORD kept =
      about.dwFileAttributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  const std::size_t cut = path.find_last_of("\\/");
  const std::size_t start = cut == std::string::npos ? 0 : cut + 1;
  // A name with a dot before and two in it: no DOS name reaches it.
  const std::string stem = path.substr(0, start) + "." + path.substr(start) + ".twincatch-" +
                           std::to_string(::GetCurrentProcessId()) + "-";
  static unsigned made = 0;
  for (int tries = 0; tries < 100; ++tries) {
    const std::string candidate = stem + std::to_string(++made);
    const HANDLE handle =
        ::CreateFileW(wide_from_bytes(candidate).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_FILE_EXISTS || ::GetLastError() == ERROR_ALREADY_EXISTS) {
        continue;
      }
      return last_error();
    }
    *replacement = candidate;
    *file = OpenFile{};
    file->handle = ours(handle);
    return kSuccess;
  }
  return kCannotMake;
}

Error replace_file(const std::string& replacement, const std::string& path) {
  // One rename over the old file: a reader opens the old one or the new one.
  if (::MoveFileExW(wide_from_bytes(replacement).c_str(), wide_from_bytes(path).c_str(),
                    MOVEFILE_REPLACE_EXISTING)) {
    return kSuccess;
  }
  // Another program's open of the old file without leave to delete it keeps it in place.
  const DWORD error = ::GetLastError();
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                 error == ERROR_ACCESS_DENIED
             ? kSharingViolation
             : error_from_windows(error);
}

Error remove_file(const std::string& path) {
  return ::DeleteFileW(wide_from_bytes(path).c_str()) ? kSuccess : last_error();
}

// --- folders, drives and devices -------------------------------------------------------

char current_drive() {
  const std::wstring path = current_directory_wide();
  if (path.size() >= 2 && path[1] == L':' && is_drive_letter(path[0])) {
    return static_cast<char>(std::towupper(path[0]));
  }
  // A network folder (\\server\share) as the current folder: no drive letter. A relative
  // name then finds no current folder, and an absolute one no drive.
  return '?';
}

std::optional<std::vector<std::string>> current_folder(char drive) {
  if (drive < 'A' || drive > 'Z' || !drive_exists(drive)) return std::nullopt;
  std::wstring path;
  if (drive == current_drive()) {
    path = current_directory_wide();
  } else {
    if (drive_readiness(drive) != kSuccess) return std::nullopt;
    // "X:" alone names the drive's own current folder, which Windows keeps for each drive.
    const std::wstring relative = drive_prefix(drive);
    const DWORD needed = ::GetFullPathNameW(relative.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return std::nullopt;
    path.assign(needed, L'\0');
    const DWORD got = ::GetFullPathNameW(relative.c_str(), needed, path.data(), nullptr);
    path.resize(got < needed ? got : 0);
  }
  if (path.size() < 3 || path[1] != L':') return std::nullopt;
  std::vector<std::string> components;
  std::size_t start = 3;  // after "X:\"
  while (start < path.size()) {
    std::size_t end = path.find_first_of(L"\\/", start);
    if (end == std::wstring::npos) end = path.size();
    if (end > start) components.push_back(bytes_from_wide(path.substr(start, end - start)));
    start = end + 1;
  }
  return components;
}

Error drive_root(char drive, std::string* root) {
  if (drive < 'A' || drive > 'Z' || !drive_exists(drive)) return kPathNotFound;
  if (const Error error = drive_readiness(drive)) return error;
  root->assign({drive, ':', '\\'});
  return kSuccess;
}

std::string path_in(const std::string& folder, std::string_view entry) {
  std::string path = folder;
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
  path += entry;
  return path;
}

std::string folder_of_path(std::string_view path) {
  const std::size_t cut = path.find_last_of("/\\");
  if (cut == std::string_view::npos) return "";
  return std::string(path.substr(0, cut == 0 ? 1 : cut));
}

bool path_exists(const std::string& path) {
  const std::wstring name = wide_from_bytes(path);
  return ::GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

Error list_folder(const std::string& folder, std::vector<std::string>* names) {
  // The long names only, as the folder spells them, so that the door's own 8.3 rules pick the
  // same entry as on Linux; the file system's short aliases play no part.
  const std::wstring pattern = wide_from_bytes(path_in(folder, "*"));
  WIN32_FIND_DATAW entry{};
  const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                           FindExSearchNameMatch, nullptr, 0);
  names->clear();
  if (search == INVALID_HANDLE_VALUE) {
    return ::GetLastError() == ERROR_FILE_NOT_FOUND ? kSuccess : last_error();  // empty
  }
  do names->push_back(bytes_from_wide(entry.cFileName));
  while (::FindNextFileW(search, &entry));
  const DWORD end = ::GetLastError();
  ::FindClose(search);
  return end == ERROR_NO_MORE_FILES ? kSuccess : static_cast<Error>(end);
}

std::string device_path(Device device) {
  switch (device) {
    case Device::null_device:
      return kNullDevice;
    case Device::console:
      return kConsoleDevice;
  }
  return kNullDevice;
}

}  // namespace textio::host
