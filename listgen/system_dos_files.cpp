// Files, standard error and the directory search on DOS, through INT 21h.
#include "dos/int21.h"
#include "system.h"

namespace {

using dos::call_dos;
using dos::offset_of;
using dos::Registers;

// The most bytes one read or write call moves: counts travel in a 16-bit register, and the
// buffers lie in the program's one segment.
constexpr unsigned long largest_transfer = 0x8000;
// Where the found name lies in the disk transfer area after a find.
constexpr unsigned found_name_offset = 30;
constexpr unsigned short ordinary_files_only = 0;

unsigned short handle_of(sys::File file) {
  return static_cast<unsigned short>(file);
}

unsigned short clamp_count(unsigned long count) {
  return static_cast<unsigned short>(count > largest_transfer ? largest_transfer : count);
}

}  // namespace

namespace sys {

// The disk transfer area that DOS keeps the search's position in, and the path of the file
// found last: the pattern's folder, then the found name.
struct Search {
  unsigned char disk_transfer_area[43];
  char* path;
  unsigned long name_at;
};

}  // namespace sys

namespace {

// One search runs at a time.
sys::Search the_search;

bool find(unsigned short function, const char* pattern) {
  Registers area{0x1A00, 0, 0, offset_of(the_search.disk_transfer_area)};
  call_dos(area);
  Registers r{function, 0, ordinary_files_only, offset_of(pattern)};
  return call_dos(r);
}

const char* name_in_area() {
  return reinterpret_cast<const char*>(the_search.disk_transfer_area + found_name_offset);
}

}  // namespace

namespace sys {

File create_file(const char* path) {
  Registers r{0x3C00, 0, 0, offset_of(path)};
  if (!call_dos(r)) return no_file;
  return r.ax;
}

long read_file(File file, unsigned long offset, unsigned char* buffer, unsigned long size) {
  Registers seek{0x4200, handle_of(file), static_cast<unsigned short>(offset >> 16),
                 static_cast<unsigned short>(offset)};
  call_dos(seek);
  Registers r{0x3F00, handle_of(file), clamp_count(size), offset_of(buffer)};
  if (!call_dos(r)) return -1;
  return r.ax;
}

bool write_file(File file, const unsigned char* bytes, unsigned long count) {
  while (count > 0) {
    Registers r{0x4000, handle_of(file), clamp_count(count), offset_of(bytes)};
    if (!call_dos(r) || r.ax == 0) return false;  // a full disk
    bytes += r.ax;
    count -= r.ax;
  }
  return true;
}

void close_file(File file) {
  Registers r{0x3E00, handle_of(file), 0, 0};
  call_dos(r);
}

void write_standard_error(const unsigned char* bytes, unsigned long count) {
  write_file(2, bytes, count);
}

Search* find_first(const char* pattern) {
  unsigned long length = 0;
  unsigned long folder_end = 0;
  for (; pattern[length] != 0; ++length)
    if (pattern[length] == '\\' || pattern[length] == ':') folder_end = length + 1;
  // Room for the folder and a name of 8.3 characters with its zero.
  auto* path = static_cast<char*>(allocate(folder_end + 13));
  if (path == nullptr) tandel_out_of_memory();
  for (unsigned long i = 0; i < folder_end; ++i) path[i] = pattern[i];
  the_search.path = path;
  the_search.name_at = folder_end;
  if (find(0x4E00, pattern)) return &the_search;
  release(path);
  return nullptr;
}

const char* found_name(const Search*) {
  return name_in_area();
}

File open_found_file(const Search* search) {
  const char* name = name_in_area();
  char* at = search->path + search->name_at;
  unsigned i = 0;
  for (; i < 12 && name[i] != 0; ++i) at[i] = name[i];
  at[i] = 0;
  Registers r{0x3D00, 0, 0, offset_of(search->path)};
  if (!call_dos(r)) return no_file;
  return r.ax;
}

bool find_next(Search* search) {
  if (find(0x4F00, nullptr)) return true;
  release(search->path);
  return false;
}

}  // namespace sys
