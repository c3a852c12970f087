// SPDX-License-Identifier: GPL-2.0-or-later
#include "memory_system.h"

#include <algorithm>
#include <cstring>

#include "answer.h"
#include "catalogue.h"
#include "platform_facts.h"
#include "system_child.h"
#include "system_console.h"
#include "system_files.h"
#include "system_start.h"
#include "text.h"

namespace sys {
namespace {

// Stands in for a process's surroundings with maps and strings. Opening a path copies its bytes
// into an open_files entry with its own position; file reads and standard input both pass through
// deliver, which caps each read at read_chunk, and both output streams append to one string. The
// memory_system functions at the end fill and expose these same variables. Since reset clears
// them, it comes first, then the files, arguments and child are set, and then the program runs.
struct OpenFile {
  std::string bytes;
  std::size_t at = 0;
};

std::map<File, OpenFile> open_files;
File next_file = 1;
std::size_t read_chunk = 1 << 16;
std::string standard_input;
std::size_t standard_input_at = 0;
memory_system::Child child;
std::string standard_output;
std::map<std::string, std::string> all_files;
std::vector<std::string> process_arguments;
std::map<std::string, std::string> process_environment;

// Copies the next bytes of `from` before `end` into the buffer.
FileOffset deliver(const std::string& from, std::size_t end, std::size_t& at, unsigned char* buffer,
                   FileOffset size) {
  std::size_t count = std::min({end - at, read_chunk, static_cast<std::size_t>(size)});
  std::memcpy(buffer, from.data() + at, count);
  at += count;
  return static_cast<FileOffset>(count);
}

}  // namespace

// The files in memory are named with "/"; everything else is as on DOS. Messages pass as
// code page 852 bytes, and every line goes to the one output with CR LF.
const char directory_separator = '/';
const bool console_shows_utf8 = platform_facts::dos.messages_in_utf8;
// The build's choice (fuzz/CMakeLists.txt): 4096 bytes, so that the fuzzer's files cross many
// refills, or DOS's own 2048 with DOS's other facts (FUZZ_DOS_FACTS).
const std::size_t read_block_size = FUZZ_READ_BLOCK_SIZE;
// No folder too long, and every name the portable rules let through, as on POSIX and Win32.
bool download_folder_too_long(const std::string&) {
  return false;
}

bool takes_package_file_name(const std::string&) {
  return true;
}
const char* const line_end = platform_facts::dos.line_end;
const bool problems_on_standard_error = platform_facts::dos.problems_on_standard_error;
const bool takes_posix_options = platform_facts::dos.takes_posix_options;
const bool takes_help_options = platform_facts::dos.takes_help_options;
const bool needs_temp = platform_facts::dos.needs_temp;
const char* const readme_path = platform_facts::dos.readme_path;
const char* const licence_path = platform_facts::dos.licence_path;

void start_up(int, char**) {}
std::string message_bytes(const std::string& cp852) {
  return cp852;
}
std::string shown_path(const std::string& path) {
  return path;
}
std::string path_from_text(const std::string& text) {
  return text;
}
void write_standard_output(const std::string& bytes) {
  standard_output += bytes;
}
void write_standard_error(const std::string& bytes) {
  standard_output += bytes;
}
int argument_count() {
  return static_cast<int>(process_arguments.size());
}
std::string argument(int n) {
  return n >= 1 && static_cast<std::size_t>(n) <= process_arguments.size()
             ? process_arguments[static_cast<std::size_t>(n - 1)]
             : std::string();
}
std::string environment_value(const std::string& name) {
  auto found = process_environment.find(name);
  return found == process_environment.end() ? std::string() : found->second;
}

File open_file(const std::string& path) {
  auto found = all_files.find(path);
  if (found == all_files.end()) return no_file;
  // The handle owns a copy, so deleting, replacing or rewriting the path afterwards does not
  // change what an open file reads. Opening a path twice gives two independent positions.
  open_files[next_file] = OpenFile{found->second, 0};
  return next_file++;
}

FileOffset read_file(File file, unsigned char* buffer, FileOffset size) {
  auto found = open_files.find(file);
  if (found == open_files.end()) return -1;
  const std::string& bytes = found->second.bytes;
  return deliver(bytes, bytes.size(), found->second.at, buffer, size);
}

bool seek_file(File file, FileOffset offset) {
  auto found = open_files.find(file);
  if (found == open_files.end() || offset < 0) return false;
  found->second.at = std::min(static_cast<std::size_t>(offset), found->second.bytes.size());
  return true;
}

FileOffset file_size(File file) {
  auto found = open_files.find(file);
  return found == open_files.end() ? 0 : static_cast<FileOffset>(found->second.bytes.size());
}

void close_file(File file) {
  open_files.erase(file);
}
bool delete_file(const std::string& path) {
  return all_files.erase(path) != 0;
}

bool replace_file(const std::string& from, const std::string& to) {
  auto found = all_files.find(from);
  if (found == all_files.end()) return false;
  // Creates the target or overwrites it. Inserting into a std::map leaves its iterators valid, so
  // found still refers to the source here.
  all_files[to] = found->second;
  all_files.erase(from);
  return true;
}

bool is_standard_input(const std::string&) {
  return false;
}
bool take_answers_from_terminal() {
  return false;
}
bool standard_input_is_console() {
  return false;
}
bool read_console_line(std::string&, bool&) {
  return false;
}
bool standard_output_is_console() {
  return false;
}
void write_answer_console(const std::string&) {}

FileOffset read_standard_input(unsigned char* buffer, FileOffset size) {
  return deliver(standard_input, standard_input.size(), standard_input_at, buffer, size);
}

// The child is a function of the target, which has no environment to withhold from.
ChildOutcome run_child(const std::string& program, std::span<const std::string> arguments,
                       const char*) {
  if (!child) return {};
  return child(program, arguments);
}

FolderLock lock_folder(const std::string&) {
  return FolderLock::held;
}

void exit_process(int status) {
  // Unwinds the program's stack back to the target, which reads the status from the exception and
  // can go on to another run.
  throw memory_system::ProgramExit{status};
}

// The targets catch what they expect; anything else reaches the fuzzer or the replay as it
// is, which reports it.
void on_uncaught_exception(void (*)()) {}

}  // namespace sys

namespace memory_system {

// Hands out the live map, so files a target or its child function writes here are visible to the
// next open_file, and the program's deletions and renames are visible to the target.
std::map<std::string, std::string>& files() {
  return sys::all_files;
}
std::string& output() {
  return sys::standard_output;
}
void set_read_chunk(std::size_t bytes) {
  sys::read_chunk = std::max<std::size_t>(bytes, 1);
}

void set_standard_input(std::string bytes) {
  sys::standard_input = std::move(bytes);
  // The old position could lie beyond the end of the new bytes.
  sys::standard_input_at = 0;
}

void set_child(Child new_child) {
  sys::child = std::move(new_child);
}

void set_arguments(std::vector<std::string> arguments) {
  sys::process_arguments = std::move(arguments);
}
void set_environment(std::map<std::string, std::string> environment) {
  sys::process_environment = std::move(environment);
}

void reset() {
  // The program's own state first: closing its files goes through this platform.
  close_all_files();
  reset_catalogue();
  reset_answer_input();
  sys::standard_input.clear();
  sys::standard_input_at = 0;
  sys::process_arguments.clear();
  sys::process_environment.clear();
  sys::all_files.clear();
  // Drops whatever handles remain after the program has closed its own. next_file keeps counting,
  // so a handle left from an earlier run does not match a new file.
  sys::open_files.clear();
  sys::standard_output.clear();
  sys::read_chunk = 1 << 16;
  // The function may hold references to a target's local variables, as the one in fuzz/update.cpp
  // does, so a later run must not be able to call it.
  sys::child = nullptr;
}

}  // namespace memory_system
