// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the Win32 platform files share among themselves, beneath the system_*.h headers.

#include <cstdint>
#include <string>

#include "system_files.h"
#include "win32_api.h"

namespace win32_system {

inline HANDLE to_handle(sys::File file) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(file));
}

inline sys::File to_file(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE
             ? sys::no_file
             : static_cast<sys::File>(reinterpret_cast<std::intptr_t>(handle));
}

// A path for the wide file functions: its letters (win32/wide_text.h), and, when the whole
// path is longer than those take (MAX_PATH), its full form after "\\?\" ("\\?\UNC\" for a
// share), which takes 32,767 characters: so that VORKAP opens, checks, renames and deletes in
// a download folder that deep whatever Wget it runs has written there.
std::wstring wide_path(const std::string& path);

// Bytes read from a file, pipe or console; a read that ends because the writer has gone is
// the end of the input, not an error.
std::int64_t read_handle(HANDLE handle, unsigned char* buffer, std::int64_t size);

// Closes the lock files, which the system then deletes, before the process is seen to end.
void release_locks();

}  // namespace win32_system
