// SPDX-License-Identifier: GPL-2.0-or-later
#include "memory_listgen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform_facts.h"
#include "system.h"

namespace {

// Stands in for the program's system calls with state held in this file: a setter loads the named
// files, a search walks them by index, opening one yields a handle, and reads copy from its bytes.
// What the program writes collects in two strings that the caller compares afterwards. Load the
// files before a run, since doing so also empties both strings.
std::vector<std::pair<std::string, std::string>> metadata;
std::size_t read_chunk = 512;
bool disk_full = false;
char switch_character = 0;
std::string list, errors;

constexpr sys::File list_handle = 1000;

// Points into the strings of `metadata` without copying them, so an entry is valid only while that
// vector stays unchanged.
std::map<sys::File, const std::string*> open_files;
sys::File next_handle = 1;

}  // namespace

namespace sys {

// The position in the metadata list.
struct Search {
  std::size_t index;
};

}  // namespace sys

namespace {

sys::Search the_search;

}  // namespace

namespace memory_listgen {

// Handles are dropped because their pointers would refer to the replaced strings. Chunk size, disk
// state and switch character carry over to the next run.
void set_metadata(std::vector<std::pair<std::string, std::string>> files) {
  metadata = std::move(files);
  open_files.clear();
  list.clear();
  errors.clear();
}
void set_read_chunk(std::size_t bytes) {
  // At least 1, because a read of 0 bytes means the end of the file.
  read_chunk = std::max<std::size_t>(bytes, 1);
}
void set_switch_character(char reported) {
  switch_character = reported;
}
void set_disk_full(bool full) {
  disk_full = full;
}
long list_file() {
  return list_handle;
}
const std::string& list_bytes() {
  return list;
}
const std::string& error_bytes() {
  return errors;
}

}  // namespace memory_listgen

namespace sys {

// The files in memory are named with "/"; everything else is as on DOS.
const char directory_separator = '/';
// Small, so that the fuzzer's files cross many refills; reads come in read_chunk anyway.
const unsigned long read_size = 512;
// DOS's habits: CR LF between a message's lines, none after the last.
const char* const line_end = platform_facts::dos.line_end;
const bool messages_end_lines = platform_facts::dos.tandel_messages_end_lines;
const bool takes_posix_options = platform_facts::dos.takes_posix_options;
const bool takes_help_options = platform_facts::dos.takes_help_options;
const char* const readme_path = platform_facts::dos.readme_path;
const char* const licence_path = platform_facts::dos.licence_path;
char reported_switch_character() {
  return switch_character;
}
const char* environment_value(const char*) {
  return nullptr;
}
void* allocate(unsigned long size) {
  // malloc(0) may return null, which would look like a failed allocation.
  return std::malloc(size == 0 ? 1 : size);
}
void release(void* block) {
  std::free(block);
}
const char* message_bytes(const char* cp852) {
  return cp852;
}
const char* shown_path(const char* path) {
  return path;
}
File create_file(const char*) {
  return list_handle;
}

long read_file(File file, unsigned long long offset, unsigned char* buffer, unsigned long size) {
  auto found = open_files.find(file);
  if (found == open_files.end()) return -1;
  const std::string& bytes = *found->second;
  // Tested before the subtraction below, which would otherwise wrap around.
  if (offset >= bytes.size()) return 0;
  const auto at = static_cast<std::size_t>(offset);
  // With 700 of 1000 bytes read and both limits at 512, this gives the remaining 300.
  std::size_t count = std::min({bytes.size() - at, read_chunk, std::size_t{size}});
  std::memcpy(buffer, bytes.data() + at, count);
  return static_cast<long>(count);
}

Failure last_failure() {
  return disk_full ? Failure::disk_full : Failure::unknown;
}

bool write_file(File file, const unsigned char* bytes, unsigned long count) {
  // A refused write leaves the list as it was; no part of it is appended.
  if (file != list_handle || disk_full) return false;
  list.append(reinterpret_cast<const char*>(bytes), count);
  return true;
}

void close_file(File file) {
  open_files.erase(file);
}

void write_standard_output(const unsigned char* bytes, unsigned long count) {
  // Shares one string with standard error, so messages keep the order they were written in.
  errors.append(reinterpret_cast<const char*>(bytes), count);
}
void write_standard_error(const unsigned char* bytes, unsigned long count) {
  errors.append(reinterpret_cast<const char*>(bytes), count);
}

Search* find_first(const char*, bool& folder_read) {
  folder_read = true;
  // There is one search object, so a new search restarts any earlier one.
  the_search.index = 0;
  return metadata.empty() ? nullptr : &the_search;
}
const char* found_name(const Search* search) {
  return metadata[search->index].first.c_str();
}
File open_found_file(const Search* search) {
  open_files[next_handle] = &metadata[search->index].second;
  return next_handle++;
}
const char* found_prefix(const Search*, const char* prefix) {
  return prefix;
}

bool find_next(Search* search, bool& folder_read) {
  folder_read = true;
  // With four files, the step from index 3 to 4 returns false; the index then names no file.
  return ++search->index < metadata.size();
}

void exit_process(int status) {
  // Unwinds to whoever catches it, so the calling process lives on.
  throw memory_listgen::ProgramExit{status};
}

}  // namespace sys
