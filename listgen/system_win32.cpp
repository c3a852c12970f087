// TANDEL's operating system on Win32: the console and file services of kernel32, and the
// directory search through FindFirstFile / FindNextFile.

#include "system.h"

#include "win32_api.h"

// The C runtime's argument vector groups blanks in double quotes and removes the quotes;
// it must not expand wildcards, which mingw's start-up would otherwise be free to do.
extern "C" {
int _dowildcard = 0;
}

namespace sys {
namespace {

HANDLE to_handle(File file) {
  return reinterpret_cast<HANDLE>(file);
}

File to_file(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? no_file : reinterpret_cast<File>(handle);
}

void write_all(HANDLE handle, const unsigned char* bytes, unsigned long count) {
  while (count > 0) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes, count, &written, nullptr) || written == 0) return;
    bytes += written;
    count -= written;
  }
}

char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// The search works on long names, where "*.LSM" also matches "A.LSMX" through its short
// alias; only an extension of exactly LSM is a metadata file.
bool has_lsm_extension(const char* name) {
  const char* dot = nullptr;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p == '.') dot = p;
  }
  return dot != nullptr && ascii_upper(dot[1]) == 'L' && ascii_upper(dot[2]) == 'S' &&
         ascii_upper(dot[3]) == 'M' && dot[4] == '\0';
}

// What DOS's attribute mask 0 returns: no directories, hidden or system files.
bool is_ordinary_metadata_file(const WIN32_FIND_DATAA& data) {
  constexpr DWORD left_out =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  return (data.dwFileAttributes & left_out) == 0 && has_lsm_extension(data.cFileName);
}

struct Search {
  HANDLE handle;
  WIN32_FIND_DATAA data;
};

// Moves the search to the first acceptable entry at or after the current one; when there
// is none left the search is closed and released.
bool settle(SearchRecord& record, bool have_entry) {
  auto* search = static_cast<Search*>(record.state);
  while (have_entry && !is_ordinary_metadata_file(search->data)) {
    have_entry = FindNextFileA(search->handle, &search->data) != 0;
  }
  if (have_entry) {
    record.name = search->data.cFileName;
    return true;
  }
  FindClose(search->handle);
  release(search);
  record.state = nullptr;
  record.name = nullptr;
  return false;
}

}  // namespace

const char directory_separator = '\\';

char reported_switch_character() {
  return 0;
}

const char* environment_value(const char* name) {
  SetLastError(ERROR_SUCCESS);
  DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
  if (size == 0) {
    // Zero is also the answer for a variable set to the empty text.
    return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? nullptr : "";
  }
  auto* value = static_cast<char*>(allocate(size));
  if (value == nullptr) return nullptr;
  DWORD length = GetEnvironmentVariableA(name, value, size);
  if (length >= size) length = 0;
  value[length] = '\0';
  return value;
}

void* allocate(unsigned long size) {
  return HeapAlloc(GetProcessHeap(), 0, size);
}

void release(void* block) {
  if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
}

const char* message_bytes(const char* cp852) {
  return cp852;
}

File create_file(const char* path) {
  return to_file(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
}

File open_file(const char* path) {
  return to_file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

void seek_file(File file, unsigned long offset) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  SetFilePointerEx(to_handle(file), distance, nullptr, FILE_BEGIN);
}

long read_file(File file, unsigned char* buffer, unsigned long size) {
  DWORD got = 0;
  if (!ReadFile(to_handle(file), buffer, size, &got, nullptr)) return -1;
  return static_cast<long>(got);
}

void write_file(File file, const unsigned char* bytes, unsigned long count) {
  write_all(to_handle(file), bytes, count);
}

void close_file(File file) {
  if (file != no_file) CloseHandle(to_handle(file));
}

void write_standard_error(const unsigned char* bytes, unsigned long count) {
  write_all(GetStdHandle(STD_ERROR_HANDLE), bytes, count);
}

bool find_first(const char* pattern, SearchRecord& record) {
  record.state = nullptr;
  record.name = nullptr;
  auto* search = static_cast<Search*>(allocate(sizeof(Search)));
  if (search == nullptr) return false;
  search->handle = FindFirstFileA(pattern, &search->data);
  if (search->handle == INVALID_HANDLE_VALUE) {
    release(search);
    return false;
  }
  record.state = search;
  return settle(record, true);
}

bool find_next(SearchRecord& record) {
  auto* search = static_cast<Search*>(record.state);
  if (search == nullptr) return false;
  return settle(record, FindNextFileA(search->handle, &search->data) != 0);
}

void exit_process(int status) {
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace sys

int main(int argc, char** argv) {
  // A parent may have started us with Ctrl-C ignored; Ctrl-C is to end TANDEL at once.
  SetConsoleCtrlHandler(nullptr, FALSE);
  sys::exit_process(tandel_main(argc - 1, argv + 1));
}
