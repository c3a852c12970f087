#pragma once
// The repository indexes and the package catalogue built from them.

#include <cstdint>
#include <string>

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
std::int32_t find_package(const std::string& name);
// Row `row` (from 1 to catalogue_count()), its fields copied out of the index text.
CatalogueEntry catalogue_row(std::int32_t row);
std::int32_t catalogue_count();
// Empties the catalogue, as it is before the first fetch.
void reset_catalogue();
