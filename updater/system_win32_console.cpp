// SPDX-License-Identifier: GPL-2.0-or-later
// The console and the terminal on Win32: code page 852 messages, shown through the wide
// console output with a path's real letters (wide_text.h), and the answers typed with the
// console's own line editing.

#include <cstddef>

#include "platform_facts.h"
#include "system_console.h"
#include "system_win32.h"
#include "wide_text.h"

namespace sys {
namespace {

using win32_system::read_handle;

}  // namespace

const char* const line_end = platform_facts::win32.line_end;
const bool problems_on_standard_error = platform_facts::win32.problems_on_standard_error;
const bool console_shows_utf8 = platform_facts::win32.messages_in_utf8;

std::string message_bytes(const std::string& cp852) {
  return cp852;
}

std::string shown_path(const std::string& path) {
  return win32_text::shown_text(path);
}

namespace {

// A console shows a program's bytes by its own code page, whatever they meant; its
// wide-character output shows the code page 852 texts right in any console, and the real
// letters of the paths they show.
void write_console(HANDLE console, const std::string& bytes) {
  const std::wstring wide = win32_text::console_text(bytes.data(), bytes.size());
  const auto converted = static_cast<int>(wide.size());
  for (int done = 0; done < converted;) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(converted - done > 8192 ? 8192 : converted - done);
    // Nobody reads the console any more when this fails; nothing else can be done.
    if (!WriteConsoleW(console, wide.data() + done, chunk, &written, nullptr) || written == 0)
      return;
    done += static_cast<int>(written);
  }
}

void write_all(DWORD standard_handle, const std::string& bytes) {
  HANDLE out = GetStdHandle(standard_handle);
  DWORD mode = 0;
  if (GetConsoleMode(out, &mode)) {
    write_console(out, bytes);
    return;
  }
  // A file or a pipe gets the code page 852 bytes themselves.
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    DWORD written = 0;
    DWORD chunk = left > 65536 ? 65536 : static_cast<DWORD>(left);
    // Nobody reads the output any more when this fails; nothing else can be done.
    if (!WriteFile(out, next, chunk, &written, nullptr) || written == 0) return;
    next += written;
    left -= written;
  }
}

}  // namespace

void write_standard_output(const std::string& bytes) {
  write_all(STD_OUTPUT_HANDLE, bytes);
}

void write_standard_error(const std::string& bytes) {
  write_all(STD_ERROR_HANDLE, bytes);
}

namespace {

// Where the answers are read: standard input, or the console in its place; null for
// standard input, which a program may be handed anew.
HANDLE answer_console = nullptr;

HANDLE answer_input() {
  return answer_console != nullptr ? answer_console : GetStdHandle(STD_INPUT_HANDLE);
}

}  // namespace

bool take_answers_from_terminal() {
  HANDLE console =
      CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE) return false;
  if (GetConsoleMode(console, &mode) == 0) {
    CloseHandle(console);
    return false;
  }
  answer_console = console;
  return true;
}

bool standard_input_is_console() {
  DWORD mode = 0;
  return GetConsoleMode(answer_input(), &mode) != 0;
}

bool read_console_line(std::string& line, bool& line_end_echoed) {
  line.clear();
  line_end_echoed = false;
  HANDLE in = answer_input();
  // The console's own line editing and echo, whatever an earlier program left set; with
  // processed input, Ctrl-C stays the interrupt and never enters the line.
  DWORD saved = 0;
  bool have_saved = GetConsoleMode(in, &saved) != 0;
  if (have_saved) {
    SetConsoleMode(in, saved | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
  }
  bool got_line = false;
  for (;;) {
    char chunk[256];
    DWORD got = 0;
    if (!ReadFile(in, chunk, sizeof chunk, &got, nullptr) || got == 0) break;
    got_line = true;
    line.append(chunk, got);
    if (line.back() == '\n') break;
  }
  // The console ends the line with CR LF, and has echoed them.
  line_end_echoed = !line.empty() && line.back() == '\n';
  if (line_end_echoed) line.pop_back();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (have_saved) SetConsoleMode(in, saved);
  // Ctrl-Z at the start of a line is how a console user ends the input, as the C runtime
  // and every Windows console program take it; the console has echoed its Enter.
  if (!line.empty() && line.front() == '\x1a') {
    line_end_echoed = true;
    return false;
  }
  return got_line;
}

bool standard_output_is_console() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

void write_answer_console(const std::string& bytes) {
  HANDLE console =
      CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return;
  write_console(console, bytes);
  CloseHandle(console);
}

FileOffset read_standard_input(unsigned char* buffer, FileOffset size) {
  return read_handle(answer_input(), buffer, size);
}

}  // namespace sys
