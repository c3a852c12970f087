#include "catalogue.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "config.h"
#include "download.h"
#include "fatal.h"
#include "fields.h"
#include "messages.h"
#include "text.h"

namespace {

constexpr int index_file = 1;
const std::string working_file = "vorkap.tmp";
const std::string index_header = "FD-REPOv1";

// A deque grows without moving its rows, so memory never holds the table twice.
std::deque<CatalogueEntry> rows;

// The lookup from a name to its first row: open addressing over a power-of-two table kept
// at most half full. A slot holds a 32-bit hash of the name, which also places it, and the
// row number, 0 for a free slot; so growing the table never reads the rows again.
// Node-based maps cost an allocation per row and a cache miss per probe, which dominated
// a run over a million rows.
struct Slot {
  std::uint32_t hash = 0;
  std::int32_t row = 0;
};
std::vector<Slot> slots;
size_t used_slots = 0;

std::uint32_t hash_of(std::string_view name) {
  const std::uint64_t hash = std::hash<std::string_view>{}(name);
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

// The slot that holds `name`, or the free slot where it belongs. The table is never full.
Slot& slot_for(std::string_view name, std::uint32_t hash) {
  const size_t mask = slots.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    Slot& slot = slots[at];
    if (slot.row == 0) return slot;
    if (slot.hash == hash && rows[static_cast<size_t>(slot.row - 1)].name == name) return slot;
  }
}

void grow_slots() {
  std::vector<Slot> old(std::max<size_t>(64, slots.size() * 2));
  old.swap(slots);
  const size_t mask = slots.size() - 1;
  for (const Slot& moved : old) {
    if (moved.row == 0) continue;
    size_t at = moved.hash & mask;
    while (slots[at].row != 0) at = (at + 1) & mask;
    slots[at] = moved;
  }
}

void append_row(CatalogueEntry entry) {
  rows.push_back(std::move(entry));
  if ((used_slots + 1) * 2 > slots.size()) grow_slots();
  const std::string& name = rows.back().name;
  const std::uint32_t hash = hash_of(name);
  Slot& slot = slot_for(name, hash);
  if (slot.row != 0) return;  // an earlier row has this name and stays the one found
  slot.hash = hash;
  slot.row = static_cast<std::int32_t>(rows.size());
  ++used_slots;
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

bool fetch_repository_indexes() {
  print_line(message_text(Message::fetching_indexes));
  bool all_fetched = true;
  rows.clear();
  slots.clear();
  used_slots = 0;
  for (int i = 1; i <= repository_count(); ++i) {
    const std::string& url = repository_url(i);
    // A stale file must never pass for this repository's index.
    delete_file(working_file);
    if (run_download(url + "index.lst", working_file) != 0 ||
        !open_text_file(index_file, working_file)) {
      print_text(message_text(Message::index_unavailable));
      print_line(url);
      all_fetched = false;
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
  return all_fetched;
}

std::int32_t find_package(const std::string& name) {
  if (slots.empty()) return -1;
  const Slot& slot = slot_for(name, hash_of(name));
  return slot.row == 0 ? -1 : slot.row;
}

const CatalogueEntry& catalogue_row(std::int32_t row) {
  return rows.at(static_cast<size_t>(row - 1));
}

std::int32_t catalogue_count() {
  return static_cast<std::int32_t>(rows.size());
}
