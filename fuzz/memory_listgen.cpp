#include "memory_listgen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "system.h"

namespace {

std::vector<std::pair<std::string, std::string>> metadata;
std::string metadata_prefix;
std::size_t read_chunk = 512;
bool disk_full = false;
std::string list, errors;

constexpr sys::File list_handle = 1000;

struct OpenFile {
  const std::string* bytes;
  std::size_t at;
};
std::map<sys::File, OpenFile> open_files;
sys::File next_handle = 1;

bool find_at(std::size_t index, sys::SearchRecord& record) {
  record.state = reinterpret_cast<void*>(index);
  if (index >= metadata.size()) return false;
  record.name = metadata[index].first.c_str();
  return true;
}

}  // namespace

namespace memory_listgen {

void set_metadata(std::vector<std::pair<std::string, std::string>> files, std::string prefix) {
  metadata = std::move(files);
  metadata_prefix = std::move(prefix);
  open_files.clear();
  list.clear();
  errors.clear();
}
void set_read_chunk(std::size_t bytes) {
  read_chunk = std::max<std::size_t>(bytes, 1);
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

const char directory_separator = '/';
char reported_switch_character() {
  return 0;
}
const char* environment_value(const char*) {
  return nullptr;
}
void* allocate(unsigned long size) {
  return std::malloc(size == 0 ? 1 : size);
}
void release(void* block) {
  std::free(block);
}
const char* message_bytes(const char* cp852) {
  return cp852;
}
File create_file(const char*) {
  return list_handle;
}

File open_file(const char* path) {
  for (const auto& [name, bytes] : metadata) {
    if (metadata_prefix + name == path) {
      open_files[next_handle] = {&bytes, 0};
      return next_handle++;
    }
  }
  return no_file;
}

void seek_file(File file, unsigned long offset) {
  auto found = open_files.find(file);
  if (found != open_files.end()) found->second.at = offset;
}

long read_file(File file, unsigned char* buffer, unsigned long size) {
  auto found = open_files.find(file);
  if (found == open_files.end()) return -1;
  OpenFile& open = found->second;
  if (open.at >= open.bytes->size()) return 0;
  std::size_t count = std::min({open.bytes->size() - open.at, read_chunk, std::size_t{size}});
  std::memcpy(buffer, open.bytes->data() + open.at, count);
  open.at += count;
  return static_cast<long>(count);
}

bool write_file(File file, const unsigned char* bytes, unsigned long count) {
  if (file != list_handle || disk_full) return false;
  list.append(reinterpret_cast<const char*>(bytes), count);
  return true;
}

void close_file(File file) {
  open_files.erase(file);
}

void write_standard_error(const unsigned char* bytes, unsigned long count) {
  errors.append(reinterpret_cast<const char*>(bytes), count);
}

bool find_first(const char*, SearchRecord& record) {
  return find_at(0, record);
}
bool find_next(SearchRecord& record) {
  return find_at(reinterpret_cast<std::size_t>(record.state) + 1, record);
}

void exit_process(int status) {
  throw memory_listgen::ProgramExit{status};
}

}  // namespace sys
