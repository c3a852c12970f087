// SPDX-License-Identifier: GPL-2.0-or-later
// VORKAP's operating system on Win32: kernel32's console, file and process services.
// Paths, arguments and environment values are the ANSI bytes of the "A" functions (the file
// functions get them widened as those do, wide_path), so they pass through unchanged from the
// command line to the files and the child.

#include "system_files.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <vector>

#include "win32_api.h"

// The C runtime's argument vector groups blanks in double quotes and removes the quotes;
// it must not expand wildcards, which mingw's start-up would otherwise be free to do.
extern "C" {
int _dowildcard = 0;
}

namespace sys {
namespace {

std::vector<std::string> arguments;

HANDLE to_handle(File file) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(file));
}

File to_file(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE
             ? no_file
             : static_cast<File>(reinterpret_cast<std::intptr_t>(handle));
}

// One ReadFile asks for at most this many bytes, the largest count that is a positive
// 32-bit signed number as well as a DWORD; the callers' buffers are far smaller anyway.
constexpr std::int64_t largest_read = std::numeric_limits<std::int32_t>::max();

DWORD chunk_size(std::int64_t size) {
  return static_cast<DWORD>(size < 0 ? 0 : (size > largest_read ? largest_read : size));
}

// The bytes in `code_page` as wide characters, converted with `flags`; empty when there are
// none or the system cannot convert them. The code pages here take at least one byte a
// character, so the wide text is no longer than the bytes.
std::wstring widened(const std::string& bytes, UINT code_page, DWORD flags = 0) {
  std::wstring wide(bytes.size(), L'\0');
  const int size = static_cast<int>(bytes.size());
  const int converted =
      size == 0 ? 0 : MultiByteToWideChar(code_page, flags, bytes.data(), size, wide.data(), size);
  wide.resize(static_cast<std::size_t>(converted > 0 ? converted : 0));
  return wide;
}

// A path for the wide file functions: the ANSI bytes read as the "A" functions read them,
// and, when the whole path is longer than those take (MAX_PATH), its full form after "\\?\"
// ("\\?\UNC\" for a share), which takes 32,767 characters: so that VORKAP opens, checks,
// renames and deletes in a download folder that deep whatever Wget it runs has written there.
std::wstring wide_path(const std::string& path) {
  std::wstring wide = widened(path, CP_ACP);
  // Empty, or a form of its own already (\\?\ or a device's \\.\).
  if (wide.empty() || wide.compare(0, 4, L"\\\\?\\") == 0 || wide.compare(0, 4, L"\\\\.\\") == 0)
    return wide;
  std::wstring full(MAX_PATH, L'\0');
  DWORD length =
      GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length);
    length = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  }
  if (length < MAX_PATH || length >= full.size()) return wide;
  full.resize(length);
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC" + full.substr(1);  // \\server\share
  return L"\\\\?\\" + full;
}

bool is_directory(const std::string& path) {
  DWORD attributes = GetFileAttributesW(wide_path(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A read that ends because the writer has gone is the end of the input, not an error.
std::int64_t read_handle(HANDLE handle, unsigned char* buffer, std::int64_t size) {
  DWORD got = 0;
  if (ReadFile(handle, buffer, chunk_size(size), &got, nullptr)) return got;
  return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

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
bool entry_names(const char* entry, const char* name) {
  for (; *name != 0; ++entry, ++name) {
    if (std::toupper(static_cast<unsigned char>(*entry)) != *name) return false;
  }
  return *entry == '=';
}

// The child's environment block: this process's own but POSIXLY_CORRECT, with which wget
// stops reading options at the URL that comes first. A block of the child's own, so that
// VORKAP's environment stays as it was given. Empty (the child inherits all) when the
// system gives no block.
std::string child_environment() {
  char* own = GetEnvironmentStringsA();
  if (own == nullptr) return {};
  std::string block;
  for (const char* entry = own; *entry != 0; entry += std::strlen(entry) + 1) {
    if (entry_names(entry, "POSIXLY_CORRECT")) continue;
    block += entry;
    block += '\0';
  }
  FreeEnvironmentStringsA(own);
  // The block ends with an empty entry; one with no entries is two NULs.
  if (block.empty()) block += '\0';
  block += '\0';
  return block;
}

// A folder's lock file that this process holds, known by its identity whatever the spelling
// of the folder, and its handle.
struct HeldLock {
  DWORD volume;
  DWORD index_high;
  DWORD index_low;
  HANDLE handle;
};
std::vector<HeldLock> held_locks;

bool identity_of(HANDLE file, HeldLock& identity) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return false;
  identity.volume = info.dwVolumeSerialNumber;
  identity.index_high = info.nFileIndexHigh;
  identity.index_low = info.nFileIndexLow;
  return true;
}

// Asking for the attributes alone passes the no-sharing rule that keeps every other open of
// a held lock file out, so this tells the lock files of this process under any spelling.
bool holds_lock_file(const std::string& path) {
  HANDLE probe = CreateFileW(wide_path(path).c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;
  HeldLock identity{};
  const bool known = identity_of(probe, identity);
  CloseHandle(probe);
  if (!known) return false;
  for (const HeldLock& held : held_locks)
    if (held.volume == identity.volume && held.index_high == identity.index_high &&
        held.index_low == identity.index_low)
      return true;
  return false;
}

}  // namespace

const std::size_t read_block_size = 1 << 16;
const std::size_t longest_download_folder = 0;
const char directory_separator = '\\';
const char* const line_end = "\r\n";
const bool problems_on_standard_error = false;
const bool takes_posix_options = false;
const bool needs_temp = true;
const char* const readme_path = "README.TXT";
const char* const licence_path = "LICENSE.TXT";
const bool console_shows_utf8 = false;

void start_up(int argc, char** argv) {
  arguments.assign(argv, argv + argc);
  // A parent may have started us with Ctrl-C ignored. With the default handler back, Ctrl-C
  // and Ctrl-Break end the process at once, also while it waits for an answer or a child,
  // and a child on the same console receives them too.
  SetConsoleCtrlHandler(nullptr, FALSE);
}

bool takes_package_file_name(const std::string&) {
  return true;
}

std::string message_bytes(const std::string& cp852) {
  return cp852;
}

std::string path_from_text(const std::string& text) {
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return text;
  // The ANSI code page's letters above 127 are almost never a well-formed UTF-8 sequence, so
  // a text that is one is taken for UTF-8.
  const std::wstring wide = widened(text, CP_UTF8, MB_ERR_INVALID_CHARS);
  if (wide.empty()) return text;
  std::string ansi(text.size(), '\0');  // no longer than in UTF-8, which takes 2 bytes or more
  BOOL lacked = FALSE;
  const int made =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                          ansi.data(), static_cast<int>(text.size()), nullptr, &lacked);
  if (made <= 0 || lacked) return text;
  ansi.resize(static_cast<std::size_t>(made));
  return ansi;
}

namespace {

// The code page the system's texts are stored in.
constexpr UINT text_code_page = 852;

}  // namespace

std::string shown_path(const std::string& path) {
  const std::wstring wide = widened(path, CP_ACP);
  if (wide.empty()) return path;
  const auto converted = static_cast<int>(wide.size());
  std::string shown(static_cast<std::size_t>(converted), '?');  // code page 852: a byte each
  const int made = WideCharToMultiByte(text_code_page, 0, wide.data(), converted, shown.data(),
                                       converted, "?", nullptr);
  if (made <= 0) return path;
  shown.resize(static_cast<std::size_t>(made));
  return shown;
}

namespace {

// A console shows a program's bytes by its own code page, whatever they meant; its
// wide-character output shows the code page 852 texts right in any console. False, with
// nothing written, when the system cannot convert them.
bool write_console(HANDLE console, const std::string& bytes) {
  if (bytes.empty()) return true;
  const std::wstring wide = widened(bytes, text_code_page);
  if (wide.empty()) return false;
  const auto converted = static_cast<int>(wide.size());
  for (int done = 0; done < converted;) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(converted - done > 8192 ? 8192 : converted - done);
    // Nobody reads the console any more when this fails; nothing else can be done.
    if (!WriteConsoleW(console, wide.data() + done, chunk, &written, nullptr) || written == 0)
      return true;
    done += static_cast<int>(written);
  }
  return true;
}

void write_all(DWORD standard_handle, const std::string& bytes) {
  HANDLE out = GetStdHandle(standard_handle);
  DWORD mode = 0;
  if (GetConsoleMode(out, &mode) && write_console(out, bytes)) return;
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

File open_file(const std::string& path) {
  if (path.empty() || is_directory(path)) return no_file;
  return to_file(CreateFileW(wide_path(path).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
}

FileOffset read_file(File file, unsigned char* buffer, FileOffset size) {
  return read_handle(to_handle(file), buffer, size);
}

bool seek_file(File file, FileOffset offset) {
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  return SetFilePointerEx(to_handle(file), to, nullptr, FILE_BEGIN) != 0;
}

FileOffset file_size(File file) {
  const DWORD type = GetFileType(to_handle(file));
  if (type == FILE_TYPE_PIPE) return stream_size;
  LARGE_INTEGER size{};
  if (type != FILE_TYPE_DISK || !GetFileSizeEx(to_handle(file), &size)) return 0;
  return size.QuadPart;
}

void close_file(File file) {
  if (file != no_file) CloseHandle(to_handle(file));
}

bool delete_file(const std::string& path) {
  return !path.empty() && DeleteFileW(wide_path(path).c_str()) != 0;
}

bool replace_file(const std::string& from, const std::string& to) {
  return MoveFileExW(wide_path(from).c_str(), wide_path(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

namespace {

// Where the answers are read: standard input, or the console in its place; null for
// standard input, which a program may be handed anew.
HANDLE answer_console = nullptr;

HANDLE answer_input() {
  return answer_console != nullptr ? answer_console : GetStdHandle(STD_INPUT_HANDLE);
}

// The file's volume and index; false for a handle that has none (a pipe, a console).
bool file_identity(HANDLE file, BY_HANDLE_FILE_INFORMATION& identity) {
  return file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &identity) != 0;
}

}  // namespace

bool is_standard_input(const std::string& path) {
  HANDLE file = CreateFileW(wide_path(path).c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION of_file{}, of_input{};
  const bool same = file_identity(file, of_file) &&
                    file_identity(GetStdHandle(STD_INPUT_HANDLE), of_input) &&
                    of_file.dwVolumeSerialNumber == of_input.dwVolumeSerialNumber &&
                    of_file.nFileIndexHigh == of_input.nFileIndexHigh &&
                    of_file.nFileIndexLow == of_input.nFileIndexLow;
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return same;
}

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

ChildOutcome run_child(const std::string& program, std::span<const std::string> args) {
  ChildOutcome outcome;
  if (program.empty()) return outcome;

  std::string environment = child_environment();
  std::string line = command_line(program, args);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The program path is the application name, so nothing is searched for and no ".exe" is
  // added; the child inherits the console and the standard handles.
  if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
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

FolderLock lock_folder(const std::string& folder) {
  std::string path = folder.empty() ? std::string(".") : folder;
  if (path.back() != '\\' && path.back() != '/') path += '\\';
  path += "vorkap.lck";
  if (holds_lock_file(path)) return FolderLock::held;
  // A folder cannot be the lock itself: every process whose current folder it is holds it
  // open without sharing delete access. So a file in it is the lock: opened without share
  // rights, no other process can open it while this one lives; it is not inherited, and
  // the system deletes it when the handle closes, however the process ends.
  HANDLE lock =
      CreateFileW(wide_path(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (lock == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_SHARING_VIOLATION) return FolderLock::busy;
    // A name that is no folder (missing, or one Windows refuses) fails its downloads later.
    const DWORD attributes = GetFileAttributesW(wide_path(folder.empty() ? "." : folder).c_str());
    const bool is_folder =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return is_folder ? FolderLock::not_lockable : FolderLock::missing;
  }
  HeldLock held{};
  identity_of(lock, held);
  held.handle = lock;
  held_locks.push_back(held);
  return FolderLock::held;
}

void exit_process(int status) {
  std::fflush(nullptr);
  // The lock files go before the process is seen to end.
  for (const HeldLock& held : held_locks) CloseHandle(held.handle);
  ExitProcess(static_cast<UINT>(status));
}

void on_uncaught_exception(void (*end)()) {
  std::set_terminate(end);
}

}  // namespace sys
