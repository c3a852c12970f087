// SPDX-License-Identifier: GPL-2.0-or-later
// The catalogue's rules that hold whatever its form: each repository's index fetched into
// the one working file, its header checked, its rows counted against the header's count, the
// rows kept in order as lines of the kept texts.
#include <limits>
#include <utility>

#include "catalogue_rows.h"
#include "config.h"
#include "download.h"
#include "fatal.h"
#include "fields.h"
#include "messages.h"
#include "system_files.h"

namespace catalogue {

std::vector<Segment> segments;
std::vector<std::uint32_t> row_starts;

namespace {

const std::string working_file = "vorkap.tmp";
constexpr std::string_view index_header = "FD-REPOv1";

std::vector<TextBlock> texts;
// The header's count of the index read last, as written, and the rows that index held: the
// cause line under its failure shows them when they differ.
std::string counted_field;
bool count_differs = false;
std::uint32_t rows_held = 0;

void report_unavailable(const std::string& url) {
  print_problem_line(message_text(Message::index_unavailable, url));
}

// The cause line under an index that was not whole.
void print_index_cause() {
  if (count_differs)
    print_cause(Message::index_rows_counted, counted_field, Message::index_rows_held,
                number_text(rows_held));
  else
    print_cause(Message::index_no_final_line_end);
}

}  // namespace

RowFields fields_in(std::string_view line, bool with_checksum) {
  RowFields fields{};
  std::size_t at = 0;
  fields.name = split_field(line, field_separator, at);
  fields.version = split_field(line, field_separator, at);
  if (!with_checksum) return fields;
  split_field(line, field_separator, at);  // the description
  fields.checksum = split_field(line, field_separator, at);
  return fields;
}

RowFields fields_of(std::size_t row, bool with_checksum) {
  const Segment& segment = segment_of(row);
  std::size_t at = 0;
  RowFields fields = fields_in(next_text_line(raw_line(segment, row), at), with_checksum);
  fields.repository = segment.repository;
  return fields;
}

std::int64_t counted_rows(std::string_view header) {
  std::size_t at = 0;
  std::string_view field;
  for (int n = 0; n < 4; ++n) field = split_field(header, field_separator, at);
  counted_field = field;
  if (field.empty()) return -1;
  // No index holds 10^18 rows: a longer number is one that no index matches.
  const bool beyond_every_index = field.size() > 18;
  std::int64_t count = 0;
  for (char digit : field) {
    if (digit < '0' || digit > '9') return -1;
    if (!beyond_every_index) count = count * 10 + (digit - '0');
  }
  return beyond_every_index ? std::numeric_limits<std::int64_t>::max() : count;
}

// A cut inside the last row leaves the count right (1.1 of 1.10): the line end tells.
bool index_whole(std::int64_t counted, std::uint64_t rows, bool line_ended) {
  count_differs = static_cast<std::uint64_t>(counted) != rows;
  rows_held = static_cast<std::uint32_t>(rows);  // rows are numbered in 32 bits (add_rows)
  return counted < 0 || (!count_differs && line_ended);
}

void check_index_header(std::string_view line, const std::string& url) {
  if (line.substr(0, index_header.size()) == index_header) return;
  close_all_files();
  print_problem_line(message_text(Message::index_malformed_start, url) +
                     message_text(Message::index_malformed_end));
  print_cause(Message::index_header_wrong);
  exit_program(exit_fatal);
}

bool add_rows(TextBlock text, std::size_t at, std::int32_t repository, std::int64_t counted) {
  const std::size_t first_row = row_starts.size();
  const std::size_t first_segment = segments.size();
  const std::string_view all = text.view();
  std::size_t base = at;
  segments.push_back({all.substr(base), repository, first_row});
  // Every row takes at least its line end, so no count beyond the bytes left is believed.
  if (counted > 0)
    row_starts.reserve(first_row + std::min(static_cast<std::size_t>(counted), all.size() - at));
  while (at < all.size()) {
    if (at - base > std::numeric_limits<std::uint32_t>::max()) {
      segments.back().text = all.substr(base, at - base);
      base = at;
      segments.push_back({all.substr(base), repository, row_starts.size()});
    }
    if (row_starts.size() == static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
      out_of_memory();  // more rows than the catalogue can number
    row_starts.push_back(static_cast<std::uint32_t>(at - base));
    next_text_line(all, at);
  }
  const std::size_t rows = row_starts.size() - first_row;
  if (!index_whole(counted, rows, all.ends_with('\n'))) {
    row_starts.resize(first_row);
    segments.resize(first_segment);
    return false;
  }
  if (rows == 0) segments.pop_back();
  texts.push_back(std::move(text));
  return true;
}

void offer_row(const ListedPackage& package, std::int32_t row, Offer& offer) {
  offer = Offer{};
  offer.package = &package;
  if (row == -1) return;
  const RowFields fields = fields_of(static_cast<std::size_t>(row - 1), false);
  offer.found = true;
  offer.version = fields.version;
  offer.repository = fields.repository;
  offer.row = row;
}

}  // namespace catalogue

void reset_catalogue() {
  catalogue::texts.clear();
  catalogue::segments.clear();
  catalogue::row_starts.clear();
  catalogue::row_starts.shrink_to_fit();
  catalogue::reset_lookup();
}

bool fetch_repository_indexes(PackageList& list) {
  print_line(message_text(Message::fetching_indexes));
  bool all_fetched = true;
  reset_catalogue();
  catalogue::prepare_lookup(list);
  for (int i = 1; i <= repository_count(); ++i) {
    const std::string& url = repository_url(i);
    const std::string index_url = url + "index.lst";
    // A stale file must never pass for this repository's index.
    delete_file(catalogue::working_file);
    const int status = run_download(index_url, catalogue::working_file);
    if (status != 0 || !open_text_file(catalogue::index_file, catalogue::working_file)) {
      catalogue::report_unavailable(url);
      if (status != 0) print_download_cause(status, index_url);
      all_fetched = false;
      continue;
    }
    // An index cut short, by a server or a connection that ended early, is no index.
    const bool whole = catalogue::read_index(url, i);
    close_file(catalogue::index_file);
    if (!whole) {
      catalogue::report_unavailable(url);
      catalogue::print_index_cause();
      all_fetched = false;
    }
  }
  delete_file(catalogue::working_file);
  catalogue::finish_lookup();
  return all_fetched;
}

std::string_view offered_checksum(const Offer& offer) {
  if (!offer.found) return {};
  return catalogue::fields_of(static_cast<std::size_t>(offer.row - 1)).checksum;
}

CatalogueEntry catalogue_row(std::int32_t row) {
  if (row < 1 || row > catalogue_count()) return {};
  const catalogue::RowFields fields = catalogue::fields_of(static_cast<std::size_t>(row - 1));
  return {std::string(fields.name), std::string(fields.version), fields.repository,
          std::string(fields.checksum)};
}

std::int32_t catalogue_count() {
  return static_cast<std::int32_t>(catalogue::row_starts.size());
}
