// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The repository indexes and the package catalogue built from them.

#include <cstdint>
#include <string>
#include <string_view>

struct CatalogueEntry {
  std::string name;
  std::string version;
  std::int32_t repository = 0;  // its number in the repository list
  std::string checksum;         // the index's CRC-32 field of the archive, as written
};

// Downloads every repository's index.lst and fills the catalogue from them; false when an
// index could not be fetched or did not hold the rows its header counts (the run goes on
// with the others).
[[nodiscard]] bool fetch_repository_indexes();

// The first row (from 1) whose name equals `name`, or -1.
std::int32_t find_package(std::string_view name);
// Row `row` (from 1 to catalogue_count()), its fields copied out of the index text.
CatalogueEntry catalogue_row(std::int32_t row);
// Row `row`'s version, a view into the index text.
std::string_view catalogue_version(std::int32_t row);

// Each lookup waits for memory far away, three times over: the name's slot, where its row
// begins, the row's line. Asked for ahead, for a few names at a time, those waits overlap.
// In turn: prefetch_package before find_package(name); with the row it found,
// prefetch_row_start, and then prefetch_row_line before catalogue_version(row).
void prefetch_package(std::string_view name);
void prefetch_row_start(std::int32_t row);
void prefetch_row_line(std::int32_t row);
std::int32_t catalogue_count();
// Empties the catalogue, as it is before the first fetch.
void reset_catalogue();
