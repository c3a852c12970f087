// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the catalogue's two forms share, behind catalogue.h: the index's file and header
// rules, the rows kept as lines of index texts, and the fetch of every repository's index
// (catalogue_rows.cpp); and what each form gives them (catalogue_hosted.cpp keeps every
// index's text and looks names up in a table of its own; catalogue_dos.cpp, for a build
// whose data share one 64 KiB segment, keeps only the rows of the list's names). CMake
// compiles one form.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue.h"
#include "list.h"
#include "text.h"

namespace catalogue {

inline constexpr int index_file = 1;
inline constexpr char field_separator = '\t';

// --- The rows, kept by catalogue_rows.cpp. Every kept index text stays in memory as it was
// read, once; a row is where its line begins. The fields are found again when a row is asked
// for, so a row costs 4 bytes whatever its length, and its texts are never copied while the
// catalogue is built.

// Rows of one repository whose lines begin within 4 GiB of the segment's first byte, so that
// a row's offset takes 4 bytes, not 8: over 10^7 bare rows, 40 MB of the 353 MB that VORKAP
// holds (docs/performance.md).
struct Segment {
  std::string_view text;  // from the first row's line to the end of the last one's
  std::int32_t repository;
  std::size_t first_row;  // counted from 0
};
extern std::vector<Segment> segments;
extern std::vector<std::uint32_t> row_starts;  // each row's offset in its segment's text

inline const Segment& segment_of(std::size_t row) {
  auto after = std::upper_bound(
      segments.begin(), segments.end(), row,
      [](std::size_t wanted, const Segment& segment) { return wanted < segment.first_row; });
  return *(after - 1);
}

// The bytes of a row's line with its line end, if it has one.
inline std::string_view raw_line(const Segment& segment, std::size_t row) {
  const std::size_t start = row_starts[row];
  const bool last_of_segment = &segment == &segments.back() ? row + 1 == row_starts.size()
                                                            : row + 1 == (&segment + 1)->first_row;
  const std::size_t end = last_of_segment ? segment.text.size() : row_starts[row + 1];
  return segment.text.substr(start, end - start);
}

// A row's fields, as views into its index's text.
struct RowFields {
  std::string_view name;
  std::string_view version;
  std::int32_t repository;
  std::string_view checksum;
};
// The fields of a row's line, the repository left unset; the description and the checksum
// are looked for only `with_checksum`, as the update run needs the checksum only of a
// package it fetches.
RowFields fields_in(std::string_view line, bool with_checksum = true);
// The fields of row `row` (counted from 0).
RowFields fields_of(std::size_t row, bool with_checksum = true);

// The number of package lines that the header gives as its fourth field, or -1 when that
// field is no number.
std::int64_t counted_rows(std::string_view header);
// An index is whole unless its header counted rows (`counted` not -1) and it holds another
// number of them, or ends without a line end. When it is not, the cause line of the index's
// failure says which (index_cause).
bool index_whole(std::int64_t counted, std::uint64_t rows, bool line_ended);
// Ends the run when an index's first line is not its header.
void check_index_header(std::string_view line, const std::string& url);

// Notes a row for every line of `text` from `at` on. False, with nothing kept, when the
// index is not whole.
bool add_rows(TextBlock text, std::size_t at, std::int32_t repository, std::int64_t counted);

// What the offer of a list line found at `row` (from 1, or -1 for none) holds.
void offer_row(const ListedPackage& package, std::int32_t row, Offer& offer);

// --- What each form gives.

// Empties the form's own lookup, as it is before the first fetch.
void reset_lookup();
// Called once all indexes' rows were emptied and before the first index is fetched.
void prepare_lookup(PackageList& list);
// Reads the open index file, its header first, into the rows; false when it is not whole.
bool read_index(const std::string& url, std::int32_t repository);
// Called once every index has been read.
void finish_lookup();

}  // namespace catalogue
