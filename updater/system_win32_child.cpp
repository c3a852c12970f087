// SPDX-License-Identifier: GPL-2.0-or-later
// Child programs on Win32: started by their path with CreateProcessW, and waited for.

#include <cwchar>

#include "../codepage/ascii.h"
#include "system_child.h"
#include "wide_text.h"

namespace sys {
namespace {

// One argument of a command line as the Microsoft C runtime splits it: quoted when it is
// empty or holds a blank, TAB or quote; inside the quotes, a quote is escaped with a
// backslash, and backslashes are doubled where they come before a quote (the closing
// one included), so every byte arrives as it was.
void append_quoted_argument(std::string& line, const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
    line += argument;
    return;
  }
  line += '"';
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, '\\');
  line += '"';
}

// The program's own name is split by a simpler rule (up to the closing quote, with no
// escapes), and a Windows path holds no quote, so it is quoted whole.
std::string command_line(const std::string& program, std::span<const std::string> args) {
  std::string line = "\"" + program + "\"";
  for (const auto& arg : args) {
    line += ' ';
    append_quoted_argument(line, arg);
  }
  return line;
}

// Whether the environment entry NAME=value is of the variable `name`, in any letter case.
bool entry_names(const wchar_t* entry, const char* name) {
  for (; *name != 0; ++entry, ++name) {
    if (ascii_upper(*entry) != static_cast<unsigned char>(*name)) return false;
  }
  return *entry == L'=';
}

// The child's environment block: this process's own but the variable `withheld` (whose
// name Windows matches in any letter case). A block of the child's own, so that VORKAP's
// environment stays as it was given. Empty (the child inherits all) when the system gives
// no block.
std::wstring child_environment(const char* withheld) {
  wchar_t* own = GetEnvironmentStringsW();
  if (own == nullptr) return {};
  std::wstring block;
  for (const wchar_t* entry = own; *entry != 0; entry += std::wcslen(entry) + 1) {
    if (entry_names(entry, withheld)) continue;
    block += entry;
    block += L'\0';
  }
  FreeEnvironmentStringsW(own);
  // The block ends with an empty entry; one with no entries is two NULs.
  if (block.empty()) block += L'\0';
  block += L'\0';
  return block;
}

}  // namespace

ChildOutcome run_child(const std::string& program, std::span<const std::string> args,
                       const char* withheld) {
  ChildOutcome outcome;
  std::wstring environment = child_environment(withheld);
  std::wstring line = win32_text::wide_text(command_line(program, args));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The program path is the application name, so nothing is searched for and no ".exe" is
  // added; the child inherits the console and the standard handles, and gets its command line
  // and environment in wide characters, whatever their letters.
  if (!CreateProcessW(win32_text::wide_text(program).c_str(), line.data(), nullptr, nullptr, TRUE,
                      CREATE_UNICODE_ENVIRONMENT,
                      environment.empty() ? nullptr : environment.data(), nullptr, &startup,
                      &process)) {
    return outcome;
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  if (GetExitCodeProcess(process.hProcess, &code)) {
    outcome.kind = ChildOutcome::Kind::exited;
    outcome.exit_status = static_cast<int>(code);
  }
  CloseHandle(process.hProcess);
  return outcome;
}

}  // namespace sys
