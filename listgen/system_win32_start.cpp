// SPDX-License-Identifier: GPL-2.0-or-later
// TANDEL's start-up, environment, memory and messages on Win32 (kernel32).

#include "startup.h"
#include "system.h"
#include "win32_api.h"

// The C runtime's argument vector groups blanks in double quotes and removes the quotes;
// it must not expand wildcards, which mingw's start-up would otherwise be free to do.
extern "C" {
int _dowildcard = 0;
}

namespace sys {

const char directory_separator = '\\';
const char* const line_end = "\r\n";
const bool messages_end_lines = false;
const bool takes_posix_options = false;
const bool takes_help_options = true;
const char* const readme_path = "README.TXT";
const char* const licence_path = "LICENSE.TXT";

char reported_switch_character() {
  return 0;
}

const char* environment_value(const char* name) {
  SetLastError(ERROR_SUCCESS);
  DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
  if (size == 0) {
    // Zero: the variable is not set (ERROR_ENVVAR_NOT_FOUND). One set to the empty text
    // gives 1, the room for its terminator (so Wine does), and is read below; a zero with
    // any other error is taken for the empty text.
    return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? nullptr : "";
  }
  auto* value = static_cast<char*>(allocate(size));
  if (value == nullptr) tandel_out_of_memory();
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

const char* shown_path(const char* path) {
  // An ANSI code page has at most one character a byte, code page 852 one byte a character.
  const int size = lstrlenA(path);
  if (size == 0) return path;
  auto* wide = static_cast<wchar_t*>(allocate(static_cast<unsigned long>(size) * sizeof(wchar_t)));
  auto* shown = static_cast<char*>(allocate(static_cast<unsigned long>(size) + 1));
  if (wide == nullptr || shown == nullptr) return path;
  const int converted = MultiByteToWideChar(CP_ACP, 0, path, size, wide, size);
  const int made =
      converted <= 0 ? 0 : WideCharToMultiByte(852, 0, wide, converted, shown, size, "?", nullptr);
  if (made <= 0) return path;
  shown[made] = '\0';
  return shown;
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
