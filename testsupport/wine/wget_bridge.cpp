// SPDX-License-Identifier: GPL-2.0-or-later
// wget_bridge.exe: what the Win32 updater runs as its "wget" when its suite runs under Wine.
//
// Wine starts a Linux program from CreateProcess, but that program sees the Windows path
// the updater put after -O, Wine does not wait for it, and its exit code reads as garbage
// whatever it was. So this Win32 program runs the shell script of its own name beside it
// (wget_bridge.sh), which turns that path into a Unix one, runs the real wget and then
// writes wget's exit status to a file; this program waits for that file and ends with that
// status, so the updater sees wget's real success or failure only once wget has finished.
// A test that needs a tool of its own copies this program as NAME.exe next to a NAME.sh
// that keeps the same bargain.
//
// The arguments are passed on as the raw command-line tail, so the script receives them
// split exactly as the Microsoft C runtime would have split them for a Windows wget.

#include "win32_api.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The command line after the program's own name, by the rules the C runtime uses for
// argv[0]: up to the closing quote when it starts with one, else up to the first blank.
std::wstring command_tail() {
  const wchar_t* p = GetCommandLineW();
  if (*p == L'"') {
    ++p;
    while (*p != L'\0' && *p != L'"') ++p;
    if (*p == L'"') ++p;
  } else {
    while (*p != L'\0' && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

// The program's own path without its extension: the script's path without its ".sh".
std::wstring own_stem() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return L"wget_bridge";
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  std::size_t dot = path.find_last_of(L'.');
  std::size_t slash = path.find_last_of(L"\\/");
  if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) path.resize(dot);
  return path;
}

// The script's exit status as it wrote it, or -1 when it wrote none.
int read_status(const std::wstring& path) {
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (file == nullptr) return -1;
  int status = -1;
  if (std::fscanf(file, "%d", &status) != 1) status = -1;
  std::fclose(file);
  return status;
}

// The script renames its finished status file into place, so its presence means done.
// A script that never gets that far (no bash, no winepath) ends the wait after a while.
bool wait_for_file(const std::wstring& path) {
  constexpr DWORD poll_ms = 5;
  constexpr DWORD limit_ms = 10 * 60 * 1000;
  for (DWORD waited = 0; waited < limit_ms; waited += poll_ms) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    Sleep(poll_ms);
  }
  return false;
}

}  // namespace

int main() {
  const std::wstring stem = own_stem();
  const std::wstring script = stem + L".sh";
  const std::wstring status_file =
      stem + L"-" + std::to_wstring(GetCurrentProcessId()) + L".status";
  DeleteFileW(status_file.c_str());

  std::wstring command = L"\"" + script + L"\" \"" + status_file + L"\" " + command_tail();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(script.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "wget_bridge: cannot start its script (error %lu)\n", GetLastError());
    return 126;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  const int status = wait_for_file(status_file) ? read_status(status_file) : -1;
  DeleteFileW(status_file.c_str());
  if (status < 0) {
    std::fprintf(stderr, "wget_bridge: its script left no exit status\n");
    return 125;
  }
  return status;
}
