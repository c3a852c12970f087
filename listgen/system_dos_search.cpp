// SPDX-License-Identifier: GPL-2.0-or-later
// The directory search on DOS: find first and find next (INT 21h functions 4Eh and 4Fh) over
// a disk transfer area of the search's own, set again before each find.
#include "../dos/int21.h"
#include "startup.h"
#include "system.h"

namespace {

using dos::call_dos;
using dos::offset_of;
using dos::Registers;

// Where the found name lies in the disk transfer area after a find.
constexpr unsigned found_name_offset = 30;
constexpr unsigned short ordinary_files_only = 0;
// What a find that fails says when the folder was read to its end: "file not found" (some
// systems' find first with no match) or "no more files". Anything else ("path not found",
// "access denied", "invalid drive") means the folder could not be read.
constexpr unsigned short file_not_found = 2;
constexpr unsigned short no_more_files = 18;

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

// True when a file was found; otherwise `folder_read` tells whether the search ended at the
// end of the folder.
bool find(unsigned short function, const char* pattern, bool& folder_read) {
  Registers area{0x1A00, 0, 0, offset_of(the_search.disk_transfer_area)};
  call_dos(area);
  Registers r{function, 0, ordinary_files_only, offset_of(pattern)};
  folder_read = true;
  if (call_dos(r)) return true;
  folder_read = r.ax == file_not_found || r.ax == no_more_files;
  return false;
}

const char* name_in_area() {
  return reinterpret_cast<const char*>(the_search.disk_transfer_area + found_name_offset);
}

}  // namespace

namespace sys {

Search* find_first(const char* pattern, bool& folder_read) {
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
  if (find(0x4E00, pattern, folder_read)) return &the_search;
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

const char* found_prefix(const Search*, const char* prefix) {
  return prefix;
}

bool find_next(Search* search, bool& folder_read) {
  if (find(0x4F00, nullptr, folder_read)) return true;
  release(search->path);
  return false;
}

}  // namespace sys
