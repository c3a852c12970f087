// SPDX-License-Identifier: GPL-2.0-or-later
// Files, folders and their locks on Win32, through kernel32's wide file functions: a path's
// bytes are UTF-8, as the command line and the environment give them, and code page 852 for
// what a file of DOS's put in it (wide_text.h).

#include <cstdint>
#include <limits>
#include <vector>

#include "platform_facts.h"
#include "system_files.h"
#include "system_win32.h"
#include "wide_text.h"

namespace win32_system {
namespace {

// One ReadFile asks for at most this many bytes, the largest count that is a positive
// 32-bit signed number as well as a DWORD; the callers' buffers are far smaller anyway.
constexpr std::int64_t largest_read = std::numeric_limits<std::int32_t>::max();

DWORD chunk_size(std::int64_t size) {
  return static_cast<DWORD>(size < 0 ? 0 : (size > largest_read ? largest_read : size));
}

}  // namespace

std::wstring wide_path(const std::string& path) {
  std::wstring wide = win32_text::wide_text(path);
  // Empty, or a form of its own already (\\?\ or a device's \\.\).
  if (wide.empty() || wide.compare(0, 4, L"\\\\?\\") == 0 || wide.compare(0, 4, L"\\\\.\\") == 0)
    return wide;
  std::wstring full(MAX_PATH, L'\0');
  DWORD length =
      GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length);
    length = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  }
  if (length < MAX_PATH || length >= full.size()) return wide;
  full.resize(length);
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC" + full.substr(1);  // \\server\share
  return L"\\\\?\\" + full;
}

std::int64_t read_handle(HANDLE handle, unsigned char* buffer, std::int64_t size) {
  DWORD got = 0;
  if (ReadFile(handle, buffer, chunk_size(size), &got, nullptr)) return got;
  return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

}  // namespace win32_system

namespace sys {
namespace {

using win32_system::to_file;
using win32_system::to_handle;
using win32_system::wide_path;

bool is_directory(const std::string& path) {
  DWORD attributes = GetFileAttributesW(wide_path(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A folder's lock file that this process holds, known by its identity whatever the spelling
// of the folder, and its handle.
struct HeldLock {
  DWORD volume;
  DWORD index_high;
  DWORD index_low;
  HANDLE handle;
};
std::vector<HeldLock> held_locks;

bool identity_of(HANDLE file, HeldLock& identity) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return false;
  identity.volume = info.dwVolumeSerialNumber;
  identity.index_high = info.nFileIndexHigh;
  identity.index_low = info.nFileIndexLow;
  return true;
}

// Asking for the attributes alone passes the no-sharing rule that keeps every other open of
// a held lock file out, so this tells the lock files of this process under any spelling.
bool holds_lock_file(const std::string& path) {
  HANDLE probe = CreateFileW(wide_path(path).c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;
  HeldLock identity{};
  const bool known = identity_of(probe, identity);
  CloseHandle(probe);
  if (!known) return false;
  for (const HeldLock& held : held_locks)
    if (held.volume == identity.volume && held.index_high == identity.index_high &&
        held.index_low == identity.index_low)
      return true;
  return false;
}

}  // namespace

const std::size_t read_block_size = 1 << 16;
const char directory_separator = platform_facts::win32.directory_separator;

bool download_folder_too_long(const std::string&) {
  return false;
}

bool takes_package_file_name(const std::string&) {
  return true;
}

std::string path_from_text(const std::string& text) {
  if (win32_text::is_utf8(text)) return text;
  // The ANSI code page's letters above 127 are almost never a well-formed UTF-8 sequence, so
  // a text that is none is taken for the ANSI code page's bytes, as Notepad saves them there.
  const int size = static_cast<int>(text.size());
  std::wstring wide(text.size(), L'\0');  // an ANSI code page takes a byte or more a character
  const int converted = MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), size);
  if (converted <= 0) return text;
  return win32_text::utf8_text(wide.data(), static_cast<std::size_t>(converted));
}

File open_file(const std::string& path) {
  if (path.empty() || is_directory(path)) return no_file;
  return to_file(CreateFileW(wide_path(path).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
}

FileOffset read_file(File file, unsigned char* buffer, FileOffset size) {
  return win32_system::read_handle(to_handle(file), buffer, size);
}

bool seek_file(File file, FileOffset offset) {
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  return SetFilePointerEx(to_handle(file), to, nullptr, FILE_BEGIN) != 0;
}

FileOffset file_size(File file) {
  const DWORD type = GetFileType(to_handle(file));
  if (type == FILE_TYPE_PIPE) return stream_size;
  LARGE_INTEGER size{};
  if (type != FILE_TYPE_DISK || !GetFileSizeEx(to_handle(file), &size)) return 0;
  return size.QuadPart;
}

void close_file(File file) {
  if (file != no_file) CloseHandle(to_handle(file));
}

bool delete_file(const std::string& path) {
  return !path.empty() && DeleteFileW(wide_path(path).c_str()) != 0;
}

bool replace_file(const std::string& from, const std::string& to) {
  return MoveFileExW(wide_path(from).c_str(), wide_path(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

namespace {

// The file's volume and index; false for a handle that has none (a pipe, a console).
bool file_identity(HANDLE file, BY_HANDLE_FILE_INFORMATION& identity) {
  return file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &identity) != 0;
}

}  // namespace

bool is_standard_input(const std::string& path) {
  HANDLE file = CreateFileW(wide_path(path).c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION of_file{}, of_input{};
  const bool same = file_identity(file, of_file) &&
                    file_identity(GetStdHandle(STD_INPUT_HANDLE), of_input) &&
                    of_file.dwVolumeSerialNumber == of_input.dwVolumeSerialNumber &&
                    of_file.nFileIndexHigh == of_input.nFileIndexHigh &&
                    of_file.nFileIndexLow == of_input.nFileIndexLow;
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return same;
}

FolderLock lock_folder(const std::string& folder) {
  std::string path = folder.empty() ? std::string(".") : folder;
  if (path.back() != '\\' && path.back() != '/') path += '\\';
  path += "vorkap.lck";
  if (holds_lock_file(path)) return FolderLock::held;
  // A folder cannot be the lock itself: every process whose current folder it is holds it
  // open without sharing delete access. So a file in it is the lock: opened without share
  // rights, no other process can open it while this one lives; it is not inherited, and
  // the system deletes it when the handle closes, however the process ends.
  HANDLE lock =
      CreateFileW(wide_path(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (lock == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_SHARING_VIOLATION) return FolderLock::busy;
    // A name that is no folder (missing, or one Windows refuses) fails its downloads later.
    const DWORD attributes = GetFileAttributesW(wide_path(folder.empty() ? "." : folder).c_str());
    const bool is_folder =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return is_folder ? FolderLock::not_lockable : FolderLock::missing;
  }
  HeldLock held{};
  identity_of(lock, held);
  held.handle = lock;
  held_locks.push_back(held);
  return FolderLock::held;
}

}  // namespace sys

namespace win32_system {

void release_locks() {
  for (const sys::HeldLock& held : sys::held_locks) CloseHandle(held.handle);
}

}  // namespace win32_system
