// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The repository indexes and the package catalogue built from them.

#include <cstdint>
#include <string>
#include <string_view>

#include "list.h"

struct CatalogueEntry {
  std::string name;
  std::string version;
  std::int32_t repository = 0;  // its number in the repository list
  std::string checksum;         // the index's CRC-32 field of the archive, as written
};

// Downloads every repository's index.lst and fills the catalogue from them; false when an
// index could not be fetched or did not hold the rows its header counts (the run goes on
// with the others). `list` is the list that next_listed_package will then read: where all
// the program's data share one segment (DOS) the catalogue takes its names here and keeps
// only their rows; elsewhere it keeps every row and leaves the list unread.
[[nodiscard]] bool fetch_repository_indexes(PackageList& list);

// The update run's one lookup: the list's next line and what the catalogue offers for its
// name. False at the end of the list. The offer's texts are views into the catalogue and
// the package is the catalogue's own, both kept until the next call.
struct Offer {
  const ListedPackage* package = nullptr;
  bool found = false;  // the rest is set only for a name some index lists
  std::string_view version;
  std::int32_t repository = 0;
  std::int32_t row = -1;  // its row (from 1)
};
[[nodiscard]] bool next_listed_package(PackageList& list, Offer& offer);
// The checksum field of the offer's row, read only for a package that is fetched.
std::string_view offered_checksum(const Offer& offer);

// The first row (from 1) whose name equals `name`, or -1.
std::int32_t find_package(std::string_view name);
// Row `row`, its fields copied out of the index text; an empty entry (repository 0) for a
// row outside 1 to catalogue_count().
CatalogueEntry catalogue_row(std::int32_t row);
std::int32_t catalogue_count();
// Empties the catalogue, as it is before the first fetch.
void reset_catalogue();
