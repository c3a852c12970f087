// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The files a directory search found, gathered whole when the search starts, on the
// platforms whose folders can hold several files of one package name (POSIX: FDISK.LSM and
// fdisk.lsm; both: TWO.LSM and two.old.lsm). DOS holds one file per name and searches as it
// goes. A platform file, not part of the freestanding core.

#include <cstddef>
#include <cstdint>
#include <vector>

struct FoundFile {
  std::size_t name;   // offset of the zero-terminated name the list carries, in names
  std::size_t stem;   // its length up to the first ".": the package name
  std::size_t place;  // where the platform finds the file again (a folder, a long name)
  bool left_out;      // another file of the same package name stands for it
};

struct FoundFiles {
  std::vector<FoundFile> files;
  std::vector<char> names;
  std::size_t current = 0;
};

void add_found_file(FoundFiles& found, const char* name, std::size_t place);
const char* name_of(const FoundFiles& found, const FoundFile& file);

// Of the files whose names agree up to the first "." without regard to ASCII case, keeps
// the one modified last (the first found when the times are equal): the last install wrote
// it. `modified_time` gives a file's time in any unit that grows with it; it is asked only
// for the files that share a name.
using ModifiedTime = std::int64_t (*)(const void* platform, const FoundFile& file);
void keep_newest_of_each_name(FoundFiles& found, ModifiedTime modified_time, const void* platform);

inline const FoundFile& current_file(const FoundFiles& found) {
  return found.files[found.current];
}

// Moves to the first file from the current one on that is not left out; false when there
// is none.
bool settle_on_listed_file(FoundFiles& found);
