// SPDX-License-Identifier: GPL-2.0-or-later
// VORKAP's start-up, arguments, environment and end on Win32.
#include <cstdio>
#include <cwchar>
#include <exception>
#include <vector>

#include "platform_facts.h"
#include "system_start.h"
#include "system_win32.h"
#include "wide_text.h"

// The C runtime's argument vector groups blanks in double quotes and removes the quotes;
// it must not expand wildcards, which mingw's start-up would otherwise be free to do. The
// words are taken again as wide characters, by the same rules, in UTF-8.
extern "C" {
int _dowildcard = 0;
struct StartupInfo {
  int new_mode;
};
int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment, int expand_wildcards,
                   StartupInfo* info);
}

namespace sys {
namespace {

std::vector<std::string> arguments;

}  // namespace

const bool takes_posix_options = platform_facts::win32.takes_posix_options;
const bool takes_help_options = platform_facts::win32.takes_help_options;
const bool needs_temp = platform_facts::win32.needs_temp;
const char* const readme_path = platform_facts::win32.readme_path;
const char* const licence_path = platform_facts::win32.licence_path;

void start_up(int argc, char** argv) {
  int count = 0;
  wchar_t** words = nullptr;
  wchar_t** environment = nullptr;
  StartupInfo info{0};
  if (__wgetmainargs(&count, &words, &environment, 0, &info) == 0 && words != nullptr) {
    for (int n = 0; n < count; ++n)
      arguments.push_back(win32_text::utf8_text(words[n], std::wcslen(words[n])));
  } else {
    arguments.assign(argv, argv + argc);
  }
  // A parent may have started us with Ctrl-C ignored. With the default handler back, Ctrl-C
  // and Ctrl-Break end the process at once, also while it waits for an answer or a child,
  // and a child on the same console receives them too.
  SetConsoleCtrlHandler(nullptr, FALSE);
}

std::string argument(int n) {
  if (n < 0 || static_cast<std::size_t>(n) >= arguments.size()) return {};
  return arguments[static_cast<std::size_t>(n)];
}

int argument_count() {
  return arguments.empty() ? 0 : static_cast<int>(arguments.size()) - 1;
}

std::string environment_value(const std::string& name) {
  const std::wstring wide_name = win32_text::wide_text(name);
  std::wstring value(256, L'\0');
  for (;;) {
    DWORD length =
        GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length < value.size()) return win32_text::utf8_text(value.data(), length);
    value.resize(length);  // the size needed, terminator included
  }
}

void exit_process(int status) {
  std::fflush(nullptr);
  win32_system::release_locks();
  ExitProcess(static_cast<UINT>(status));
}

void on_uncaught_exception(void (*end)()) {
  std::set_terminate(end);
}

}  // namespace sys
