// SPDX-License-Identifier: GPL-2.0-or-later
// The directory search on Win32: FindFirstFileW / FindNextFileW, so that every name is seen
// as stored, whatever the code page can hold.
//
// The list carries a name in code page 852, as TANDEL on DOS writes it and the DOS VORKAP
// reads it. A long name that code page cannot hold, or one with a comma or a control
// character in it, cannot become a record; the file's short 8.3 name, as DOS would see it,
// stands in for it, and a file with no short name is left out. The file itself is opened by
// its wide name, so a name the code page lacks is never opened by another.
//
// Where two files give one package name without regard to case (TWO.LSM and two.old.lsm,
// or FDISK.LSM and fdisk.lsm in a folder that tells case apart), the one modified last
// stands for the package (found_files.h). So the folder is read whole when the search
// starts.

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "../codepage/ascii.h"
#include "found_files.h"
#include "startup.h"
#include "system.h"
#include "wide_text.h"

namespace {

struct StoredFile {
  std::wstring long_name;  // to open the file by
  std::int64_t modified;
};

}  // namespace

namespace sys {

struct Search {
  std::wstring folder;  // the pattern's folder, ending in its separator
  FoundFiles found;     // each file's place is its index in stored
  std::vector<StoredFile> stored;
};

}  // namespace sys

namespace {

using sys::Search;

// The search works on long names, where "*.LSM" also matches "A.LSMX" through its short
// alias; only an extension of exactly LSM is a metadata file.
bool has_lsm_extension(const wchar_t* name) {
  const wchar_t* dot = nullptr;
  for (const wchar_t* p = name; *p != L'\0'; ++p) {
    if (*p == L'.') dot = p;
  }
  return dot != nullptr && ascii_upper(dot[1]) == L'L' && ascii_upper(dot[2]) == L'S' &&
         ascii_upper(dot[3]) == L'M' && dot[4] == L'\0';
}

// What DOS's attribute mask 0 returns: no directories, hidden or system files.
bool is_ordinary_metadata_file(const WIN32_FIND_DATAW& data) {
  constexpr DWORD left_out =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  return (data.dwFileAttributes & left_out) == 0 && has_lsm_extension(data.cFileName);
}

// The name in code page 852, when it holds every character and nothing that would break a
// NAME,version line.
bool name_in_code_page(const wchar_t* wide, std::string& out) {
  bool lacked = false;
  out = win32_text::cp852_text(wide, lacked);
  if (lacked || out.empty()) return false;
  for (char c : out) {
    if (static_cast<unsigned char>(c) < 32 || c == ',') return false;
  }
  return true;
}

bool list_name(const WIN32_FIND_DATAW& data, std::string& name) {
  if (name_in_code_page(data.cFileName, name)) return true;
  return data.cAlternateFileName[0] != 0 && name_in_code_page(data.cAlternateFileName, name);
}

std::int64_t modified_time(const WIN32_FIND_DATAW& data) {
  return static_cast<std::int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32 |
         data.ftLastWriteTime.dwLowDateTime;
}

std::int64_t stored_modified_time(const void* platform, const FoundFiles& found, FoundFile file) {
  return static_cast<const Search*>(platform)->stored[place_of(found, file)].modified;
}

bool settle_on_listed_entry(Search* search) {
  if (settle_on_listed_file(search->found)) return true;
  delete search;
  return false;
}

Search* start_search(const char* pattern, bool& folder_read) {
  const std::wstring wide_pattern = win32_text::wide_text(pattern, std::strlen(pattern));
  folder_read = !wide_pattern.empty();
  if (!folder_read) return nullptr;
  auto* search = new Search;
  search->folder = wide_pattern.substr(0, wide_pattern.find_last_of(L"\\/:") + 1);
  WIN32_FIND_DATAW data;
  HANDLE handle = FindFirstFileW(wide_pattern.c_str(), &data);
  // A folder without a match says "file not found"; one that is missing, may not be read or
  // lies beyond the path limit says something else, and files may have been missed.
  DWORD end = handle == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_NO_MORE_FILES;
  if (handle != INVALID_HANDLE_VALUE) {
    do {
      std::string name;
      if (!is_ordinary_metadata_file(data) || !list_name(data, name)) continue;
      add_found_file(search->found, name.c_str(),
                     static_cast<std::uint32_t>(search->stored.size()));
      search->stored.push_back({data.cFileName, modified_time(data)});
    } while (FindNextFileW(handle, &data));
    end = GetLastError();
    FindClose(handle);
  }
  folder_read = end == ERROR_NO_MORE_FILES || end == ERROR_FILE_NOT_FOUND;
  if (!folder_read) {
    delete search;
    return nullptr;
  }
  keep_newest_of_each_name(search->found, stored_modified_time, search);
  return settle_on_listed_entry(search) ? search : nullptr;
}

}  // namespace

namespace sys {

Search* find_first(const char* pattern, bool& folder_read) {
  try {
    return start_search(pattern, folder_read);
  } catch (const std::bad_alloc&) {
    tandel_out_of_memory();
  }
}

const char* found_name(const Search* search) {
  return name_of(search->found, search->found.current);
}

File open_found_file(const Search* search) {
  try {
    const std::uint32_t place = place_of(search->found, search->found.current);
    const std::wstring path = search->folder + search->stored[place].long_name;
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle == INVALID_HANDLE_VALUE ? no_file : reinterpret_cast<File>(handle);
  } catch (const std::bad_alloc&) {
    tandel_out_of_memory();
  }
}

const char* found_prefix(const Search*, const char* prefix) {
  return prefix;
}

bool find_next(Search* search, bool& folder_read) {
  // The folder was read whole when the search started.
  folder_read = true;
  step_past_current_file(search->found);
  return settle_on_listed_entry(search);
}

}  // namespace sys
