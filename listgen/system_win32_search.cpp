// The directory search on Win32: FindFirstFileW / FindNextFileW, so that every name is seen
// as stored, whatever the code page can hold.
//
// The list carries a name in the code page the program's other texts are in (the ANSI code
// page, which DOSDIR arrives in). A long name that code page cannot hold, or one with a
// comma or a control character in it, cannot become a record; the file's short 8.3 name, as
// DOS would see it, stands in for it, and a file with no short name is left out. The file
// itself is opened by its wide name, so a name the code page mangles is never opened.

#include "system.h"
#include "win32_api.h"

namespace sys {

struct Search {
  HANDLE handle;
  WIN32_FIND_DATAW data;
  // The pattern's folder, then the found long name: the path the found file is opened by.
  wchar_t* path;
  unsigned long name_at;
  // The name the list carries; code page bytes, up to 2 of them for a character.
  char name[2 * MAX_PATH + 1];
};

}  // namespace sys

namespace {

using sys::Search;

wchar_t ascii_upper(wchar_t c) {
  return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c;
}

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

// The name in the code page, when it holds every character exactly (no best-fit stand-in, no
// default character) and nothing that would break a NAME,version line.
bool name_in_code_page(const wchar_t* wide, char* out, int size) {
  const UINT code_page = GetACP();
  const bool exact_test_possible = code_page != CP_UTF8 && code_page != CP_UTF7;
  BOOL used_default = FALSE;
  int length =
      WideCharToMultiByte(code_page, exact_test_possible ? WC_NO_BEST_FIT_CHARS : 0, wide, -1, out,
                          size, nullptr, exact_test_possible ? &used_default : nullptr);
  if (length <= 1 || used_default) return false;
  for (const char* at = out; *at != 0; ++at) {
    unsigned char byte = static_cast<unsigned char>(*at);
    if (byte < 32 || byte == ',') return false;
  }
  return true;
}

bool take_list_name(Search& search) {
  const int size = static_cast<int>(sizeof search.name);
  if (name_in_code_page(search.data.cFileName, search.name, size)) return true;
  return search.data.cAlternateFileName[0] != 0 &&
         name_in_code_page(search.data.cAlternateFileName, search.name, size);
}

void end_search(Search* search) {
  FindClose(search->handle);
  sys::release(search->path);
  sys::release(search);
}

// Moves the search to the first acceptable entry at or after the current one; when there
// is none left the search is closed and released.
bool settle(Search* search, bool have_entry) {
  while (have_entry && !(is_ordinary_metadata_file(search->data) && take_list_name(*search)))
    have_entry = FindNextFileW(search->handle, &search->data) != 0;
  if (have_entry) return true;
  end_search(search);
  return false;
}

// The pattern in wide characters, and where its folder part ends; null when out of memory.
wchar_t* wide_pattern(const char* pattern, unsigned long& folder_end) {
  int length = MultiByteToWideChar(CP_ACP, 0, pattern, -1, nullptr, 0);
  if (length <= 0) return nullptr;
  auto* wide = static_cast<wchar_t*>(
      sys::allocate((static_cast<unsigned long>(length) + MAX_PATH) * sizeof(wchar_t)));
  if (wide == nullptr) tandel_out_of_memory();
  MultiByteToWideChar(CP_ACP, 0, pattern, -1, wide, length);
  folder_end = 0;
  for (int i = 0; wide[i] != 0; ++i)
    if (wide[i] == L'\\' || wide[i] == L'/' || wide[i] == L':')
      folder_end = static_cast<unsigned long>(i) + 1;
  return wide;
}

}  // namespace

namespace sys {

Search* find_first(const char* pattern) {
  auto* search = static_cast<Search*>(allocate(sizeof(Search)));
  if (search == nullptr) tandel_out_of_memory();
  search->path = wide_pattern(pattern, search->name_at);
  if (search->path == nullptr) {
    release(search);
    return nullptr;
  }
  search->handle = FindFirstFileW(search->path, &search->data);
  if (search->handle == INVALID_HANDLE_VALUE) {
    release(search->path);
    release(search);
    return nullptr;
  }
  return settle(search, true) ? search : nullptr;
}

const char* found_name(const Search* search) {
  return search->name;
}

File open_found_file(const Search* search) {
  wchar_t* name = search->path + search->name_at;
  unsigned long i = 0;
  for (; i + 1 < MAX_PATH && search->data.cFileName[i] != 0; ++i)
    name[i] = search->data.cFileName[i];
  name[i] = 0;
  HANDLE handle = CreateFileW(search->path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return handle == INVALID_HANDLE_VALUE ? no_file : reinterpret_cast<File>(handle);
}

bool find_next(Search* search) {
  return settle(search, FindNextFileW(search->handle, &search->data) != 0);
}

}  // namespace sys
