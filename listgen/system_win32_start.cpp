// SPDX-License-Identifier: GPL-2.0-or-later
// TANDEL's start-up, environment, memory and messages on Win32 (kernel32). The words of the
// command line and DOSDIR are taken as wide characters and kept in UTF-8, whatever their
// letters (wide_text.h).

#include <cstring>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "platform_facts.h"
#include "startup.h"
#include "system.h"
#include "wide_text.h"

// The C runtime's argument vector groups blanks in double quotes and removes the quotes;
// it must not expand wildcards, which mingw's start-up would otherwise be free to do. The
// words are taken again as wide characters, by the same rules.
extern "C" {
int _dowildcard = 0;
struct StartupInfo {
  int new_mode;
};
int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment, int expand_wildcards,
                   StartupInfo* info);
}

namespace {

// A text that lives until the program ends, in the core's memory.
const char* kept_text(const std::string& text) {
  auto* kept = static_cast<char*>(sys::allocate(static_cast<unsigned long>(text.size()) + 1));
  if (kept == nullptr) tandel_out_of_memory();
  for (std::size_t at = 0; at < text.size(); ++at) kept[at] = text[at];
  kept[text.size()] = '\0';
  return kept;
}

}  // namespace

namespace sys {

const char directory_separator = platform_facts::win32.directory_separator;
const char* const line_end = platform_facts::win32.line_end;
const bool messages_end_lines = platform_facts::win32.tandel_messages_end_lines;
const bool takes_posix_options = platform_facts::win32.takes_posix_options;
const bool takes_help_options = platform_facts::win32.takes_help_options;
const char* const readme_path = platform_facts::win32.readme_path;
const char* const licence_path = platform_facts::win32.licence_path;

char reported_switch_character() {
  return 0;
}

const char* environment_value(const char* name) {
  try {
    const std::wstring wide_name = win32_text::wide_text(name, std::strlen(name));
    SetLastError(ERROR_SUCCESS);
    DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size == 0) {
      // Zero: the variable is not set (ERROR_ENVVAR_NOT_FOUND). One set to the empty text
      // gives 1, the room for its terminator (so Wine does), and is read below; a zero with
      // any other error is taken for the empty text.
      return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? nullptr : "";
    }
    std::wstring value(size, L'\0');
    DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
    if (length >= size) length = 0;
    return kept_text(win32_text::utf8_text(value.data(), length));
  } catch (const std::bad_alloc&) {
    tandel_out_of_memory();
  }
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

const char* shown_path(const char* path) {
  try {
    return kept_text(win32_text::shown_text(std::string(path)));
  } catch (const std::bad_alloc&) {
    tandel_out_of_memory();
  }
}

void exit_process(int status) {
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace sys

int main(int argc, char** argv) {
  // A parent may have started us with Ctrl-C ignored; Ctrl-C is to end TANDEL at once.
  SetConsoleCtrlHandler(nullptr, FALSE);
  int count = 0;
  wchar_t** words = nullptr;
  wchar_t** environment = nullptr;
  StartupInfo info{0};
  if (__wgetmainargs(&count, &words, &environment, 0, &info) != 0 || words == nullptr)
    sys::exit_process(tandel_main(argc - 1, argv + 1));
  std::vector<const char*> utf8_words;
  try {
    for (int n = 1; n < count; ++n)
      utf8_words.push_back(kept_text(win32_text::utf8_text(words[n], std::wcslen(words[n]))));
  } catch (const std::bad_alloc&) {
    tandel_out_of_memory();
  }
  sys::exit_process(tandel_main(count - 1, utf8_words.data()));
}
