// SPDX-License-Identifier: GPL-2.0-or-later
// VORKAP's start-up, arguments, environment and end on Win32.
#include <cstdio>
#include <exception>
#include <vector>

#include "system_start.h"
#include "system_win32.h"

// The C runtime's argument vector groups blanks in double quotes and removes the quotes;
// it must not expand wildcards, which mingw's start-up would otherwise be free to do.
extern "C" {
int _dowildcard = 0;
}

namespace sys {
namespace {

std::vector<std::string> arguments;

}  // namespace

const bool takes_posix_options = false;
const bool takes_help_options = true;
const bool needs_temp = true;
const char* const readme_path = "README.TXT";
const char* const licence_path = "LICENSE.TXT";

void start_up(int argc, char** argv) {
  arguments.assign(argv, argv + argc);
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
  std::string value(256, '\0');
  for (;;) {
    DWORD length =
        GetEnvironmentVariableA(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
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
