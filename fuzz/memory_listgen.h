// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// TANDEL's system.h over memory, for the fuzz targets: the metadata folder is a list of
// named files, reads come in chunks of a chosen size, the list written is a string, and the
// end of the program is an exception.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace memory_listgen {

struct ProgramExit {
  int status;
};

// The metadata files the directory search returns, in this order.
void set_metadata(std::vector<std::pair<std::string, std::string>> files);
void set_read_chunk(std::size_t bytes);
// What the system reports as its switch character (0: none, as Linux and Windows report).
void set_switch_character(char reported);
// When set, every write to a file falls short, as on a full disk.
void set_disk_full(bool full);
// The file that stands for the list, and what has been written to it.
long list_file();
const std::string& list_bytes();
const std::string& error_bytes();

}  // namespace memory_listgen
