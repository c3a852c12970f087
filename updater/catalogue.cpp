#include "catalogue.h"

#include <deque>
#include <string_view>
#include <unordered_map>

#include "config.h"
#include "download.h"
#include "fields.h"
#include "messages.h"
#include "startup.h"
#include "text.h"

namespace {

constexpr int index_file = 1;
const std::string working_file = "vorkap.tmp";
const std::string index_header = "FD-REPOv1";

// A deque keeps its rows in place as it grows, so the lookup can key on views of them.
std::deque<CatalogueEntry> rows;
std::unordered_map<std::string_view, std::int32_t> first_row_of;

void append_row(CatalogueEntry entry) {
  rows.push_back(std::move(entry));
  auto number = static_cast<std::int32_t>(rows.size());
  first_row_of.try_emplace(rows.back().name, number);
}

void read_package_lines(int repository) {
  set_field_separator('\t');
  std::string line;
  while (!end_of_file(index_file)) {
    read_line(index_file, line);
    start_field_line(std::move(line));
    CatalogueEntry entry;
    entry.name = next_field();
    entry.version = next_field();
    entry.repository = repository;
    next_field();  // the description
    entry.checksum = next_field();
    append_row(std::move(entry));
  }
}

}  // namespace

void fetch_repository_indexes() {
  print_line(message_text(Message::fetching_indexes));
  rows.clear();
  first_row_of.clear();
  for (int i = 1; i <= repository_count(); ++i) {
    const std::string& url = repository_url(i);
    // A stale file must never pass for this repository's index.
    delete_file(working_file);
    if (run_download(url + "index.lst", working_file) != 0 ||
        !open_text_file(index_file, working_file)) {
      print_text(message_text(Message::index_unavailable));
      print_line(url);
      note_failed_fetch();
      continue;
    }
    std::string header;
    read_line(index_file, header);
    if (compare_text(left_text(header, 9), index_header) != 0)
      fatal_error(message_text(Message::index_malformed_start) + url +
                  message_text(Message::index_malformed_end));
    read_package_lines(i);
    close_file(index_file);
  }
  delete_file(working_file);
}

std::int32_t find_package(const std::string& name) {
  auto found = first_row_of.find(name);
  return found == first_row_of.end() ? -1 : found->second;
}

const CatalogueEntry& catalogue_row(std::int32_t row) {
  return rows.at(static_cast<size_t>(row - 1));
}

std::int32_t catalogue_count() {
  return static_cast<std::int32_t>(rows.size());
}
