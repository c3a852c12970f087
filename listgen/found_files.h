// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The files a directory search found, gathered whole when the search starts, on the
// platforms whose folders can hold several files of one package name (POSIX: FDISK.LSM and
// fdisk.lsm; both: TWO.LSM and two.old.lsm). DOS holds one file per name and searches as it
// goes. A platform file, not part of the freestanding core.
//
// A tree can hold a million files, so each costs little: its name, a place and a mark sit
// packed one after another in blocks of 64 KB that are never moved or copied, and a file is
// known by the block and offset of its record.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

using FoundFile = std::uint32_t;  // a record's block (high 16 bits) and offset in it

struct FoundFiles {
  std::vector<std::unique_ptr<unsigned char[]>> blocks;
  std::vector<std::uint16_t> block_used;  // the bytes of records in each block
  std::size_t count = 0;
  FoundFile current = 0;
};

// Adds a file; `place` (below 2^31) is where the platform finds it again (a folder, a long
// name). Throws std::bad_alloc when memory or the 4 GB of records run out.
void add_found_file(FoundFiles& found, const char* name, std::uint32_t place);
// The zero-terminated name the list carries for the file.
const char* name_of(const FoundFiles& found, FoundFile file);
std::uint32_t place_of(const FoundFiles& found, FoundFile file);

// Of the files whose names agree up to the first "." without regard to ASCII case, keeps
// the one modified last (the first found when the times are equal): the last install wrote
// it. `modified_time` gives a file's time in any unit that grows with it; it is asked only
// for the files that share a name.
using ModifiedTime = std::int64_t (*)(const void* platform, const FoundFiles& found,
                                      FoundFile file);
void keep_newest_of_each_name(FoundFiles& found, ModifiedTime modified_time, const void* platform);

// Moves to the first file from the current one on that is not left out; false when there
// is none.
bool settle_on_listed_file(FoundFiles& found);
void step_past_current_file(FoundFiles& found);
