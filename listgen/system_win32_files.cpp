// SPDX-License-Identifier: GPL-2.0-or-later
// Files and standard error on Win32 (kernel32), files by their wide names (wide_text.h).

#include <cstring>
#include <new>

#include "startup.h"
#include "system.h"
#include "wide_text.h"

namespace {

HANDLE to_handle(sys::File file) {
  return reinterpret_cast<HANDLE>(file);
}

sys::File to_file(HANDLE handle) {
  // CreateFileW reports failure as INVALID_HANDLE_VALUE rather than null, so it is mapped here and
  // callers compare with no_file alone.
  return handle == INVALID_HANDLE_VALUE ? sys::no_file : reinterpret_cast<sys::File>(handle);
}

// WriteFile may take fewer bytes than asked, so the loop goes on from where it stopped; a count of
// 0 succeeds without a call.
bool write_all(HANDLE handle, const unsigned char* bytes, unsigned long count) {
  while (count > 0) {
    DWORD written = 0;
    // A call that succeeds but writes nothing also ends the loop, which would otherwise never
    // finish.
    if (!WriteFile(handle, bytes, count, &written, nullptr) || written == 0) return false;
    bytes += written;
    count -= written;
  }
  return true;
}

// A console shows a program's bytes by its own code page, whatever they meant; its
// wide-character output shows the code page 852 messages right in any console, and the real
// letters of the paths they show. A file or a pipe gets the bytes themselves.
void write_console_or_bytes(HANDLE handle, const unsigned char* bytes, unsigned long count) {
  DWORD mode = 0;
  // GetConsoleMode fails for a handle that is not a console, and that alone picks the branch; the
  // mode itself is not used.
  if (!GetConsoleMode(handle, &mode)) {
    write_all(handle, bytes, count);
    return;
  }
  try {
    const std::wstring wide = win32_text::console_text(reinterpret_cast<const char*>(bytes), count);
    for (std::size_t done = 0; done < wide.size();) {
      // This counts wide characters, not bytes, and so does done.
      DWORD written = 0;
      if (!WriteConsoleW(handle, wide.data() + done, static_cast<DWORD>(wide.size() - done),
                         &written, nullptr) ||
          written == 0)
        return;
      done += written;
    }
  } catch (const std::bad_alloc&) {
    tandel_out_of_memory();
  }
}

}  // namespace

namespace sys {

const unsigned long read_size = 32768;

// Reads the calling thread's last error, so call it straight after the failed operation, before
// another system call can replace the code.
Failure last_failure() {
  switch (GetLastError()) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return Failure::access_denied;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_FILENAME_EXCED_RANGE:
      return Failure::path_not_found;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return Failure::disk_full;
    case ERROR_WRITE_PROTECT:
      return Failure::write_protected;
    default:
      return Failure::unknown;
  }
}

File create_file(const char* path) {
  try {
    const std::wstring wide = win32_text::wide_text(path, std::strlen(path));
    // CREATE_ALWAYS empties a file that already exists; while it is open, others may read it but
    // not write to it.
    return to_file(CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  } catch (const std::bad_alloc&) {
    tandel_out_of_memory();
  }
}

long read_file(File file, unsigned long long offset, unsigned char* buffer, unsigned long size) {
  OVERLAPPED at{};
  // The offset travels with each read in two 32-bit halves: 4294967396 (4 GB + 100) becomes Offset
  // 100 and OffsetHigh 1.
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  // With an explicit offset, a read starting at the end of a file fails with ERROR_HANDLE_EOF;
  // that becomes 0, and -1 is kept for real errors.
  if (!ReadFile(to_handle(file), buffer, size, &got, &at))
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  return static_cast<long>(got);
}

bool write_file(File file, const unsigned char* bytes, unsigned long count) {
  return write_all(to_handle(file), bytes, count);
}

void close_file(File file) {
  // Accepts no_file, so the result of a failed open can be passed here too.
  if (file != no_file) CloseHandle(to_handle(file));
}

void write_standard_output(const unsigned char* bytes, unsigned long count) {
  write_console_or_bytes(GetStdHandle(STD_OUTPUT_HANDLE), bytes, count);
}

void write_standard_error(const unsigned char* bytes, unsigned long count) {
  write_console_or_bytes(GetStdHandle(STD_ERROR_HANDLE), bytes, count);
}

}  // namespace sys
