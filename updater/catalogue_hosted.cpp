// SPDX-License-Identifier: GPL-2.0-or-later
// The catalogue where the indexes' texts fit in memory whole: every row is kept, and a table
// of its own looks names up.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "catalogue_rows.h"
#include "fatal.h"
#include "system_files.h"

namespace catalogue {

namespace {

static_assert(!sys::data_in_one_segment, "where the data share one segment, catalogue_dos.cpp");

// The lookup from a name to its first row: open addressing with linear probing, at most two
// thirds full. A slot holds the row and the name's first 8 bytes; real names are no longer,
// so a hit is settled in the slot without reading the row's text. A name that its first 8
// bytes (zero-padded) do not tell apart from every other name is marked, and checked
// against the text.
constexpr std::uint32_t name_in_text = 0x80000000u;
struct Slot {
  std::uint32_t row;  // from 1, 0 for a free slot; name_in_text may be added
  unsigned char prefix[8];
};
struct FreeSlots {
  void operator()(Slot* table) const { std::free(table); }
};
std::unique_ptr<Slot, FreeSlots> table;
std::size_t capacity = 0;

struct NameKey {
  std::uint64_t prefix = 0;  // the first 8 bytes, zero-padded
  bool whole = false;        // the prefix tells the name apart from every other
  std::uint32_t hash = 0;
};

NameKey key_of(std::string_view name) {
  NameKey key;
  if (!name.empty()) std::memcpy(&key.prefix, name.data(), std::min<std::size_t>(name.size(), 8));
  key.whole = name.size() <= 8 && (name.empty() || name.back() != '\0');
  std::uint64_t hash = (key.prefix + name.size()) * 0x9E3779B97F4A7C15u;
  for (std::size_t at = 8; at < name.size(); at += 8) {
    std::uint64_t chunk = 0;
    std::memcpy(&chunk, name.data() + at, std::min<std::size_t>(name.size() - at, 8));
    hash = (hash ^ (hash >> 29) ^ chunk) * 0xBF58476D1CE4E5B9u;
  }
  hash = (hash ^ (hash >> 31)) * 0x94D049BB133111EBu;
  key.hash = static_cast<std::uint32_t>(hash >> 32);
  return key;
}

// A row's name: its line up to the first TAB, or the whole line.
std::string_view name_in(std::string_view raw) {
  const std::size_t tab = raw.find(field_separator);
  if (tab != std::string_view::npos) return raw.substr(0, tab);
  std::size_t at = 0;
  return next_text_line(raw, at);
}

std::size_t start_place(std::uint32_t hash) {
  return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) * capacity) >> 32);
}

// The slot that holds `name`, or the free slot where it belongs. The table is never full.
Slot& slot_for(std::string_view name, const NameKey& key) {
  for (std::size_t at = start_place(key.hash);; at = at + 1 == capacity ? 0 : at + 1) {
    Slot& slot = table.get()[at];
    if (slot.row == 0) return slot;
    if (std::memcmp(slot.prefix, &key.prefix, 8) != 0 ||
        ((slot.row & name_in_text) == 0) != key.whole)
      continue;
    if (key.whole) return slot;
    const std::size_t row = (slot.row & ~name_in_text) - 1;
    if (name_in(raw_line(segment_of(row), row)) == name) return slot;
  }
}

void insert_name(std::string_view name, const NameKey& key, std::size_t row) {
  Slot& slot = slot_for(name, key);
  if (slot.row != 0) return;  // an earlier row has this name and stays the one found
  slot.row = static_cast<std::uint32_t>(row + 1) | (key.whole ? 0 : name_in_text);
  std::memcpy(slot.prefix, &key.prefix, 8);
}

// Indexes every row's name once all indexes are in, so the table is sized once. Each
// insertion waits for a slot far away in memory; asking for the slots of the rows 16 places
// ahead lets those waits overlap, and the rows still go in in their order: a run over 10^7
// rows with a list of 10^6 took 3.90 s inserting one row at a time, 2.52 s so (the
// catalogue floor 2.43 s, medians of 5 rounds).
void index_names() {
  if (row_starts.empty()) return;
  capacity = row_starts.size() + row_starts.size() / 2 + 1;
  table.reset(static_cast<Slot*>(std::calloc(capacity, sizeof(Slot))));
  if (!table) out_of_memory();
  struct Pending {
    std::string_view name;
    NameKey key;
    std::size_t row;
  };
  constexpr std::size_t ahead = 16;
  Pending pending[ahead];
  std::size_t queued = 0;  // rows noted in `pending`, the oldest at queued % ahead
  for (std::size_t s = 0; s < segments.size(); ++s) {
    const Segment& segment = segments[s];
    const std::size_t end = s + 1 < segments.size() ? segments[s + 1].first_row : row_starts.size();
    for (std::size_t row = segment.first_row; row < end; ++row, ++queued) {
      Pending& next = pending[queued % ahead];
      if (queued >= ahead) insert_name(next.name, next.key, next.row);
      next.name = name_in(raw_line(segment, row));
      next.key = key_of(next.name);
      next.row = row;
      __builtin_prefetch(table.get() + start_place(next.key.hash));
    }
  }
  // The rows still waiting, the oldest first.
  const std::size_t oldest = queued < ahead ? 0 : queued;
  for (std::size_t n = 0; n < std::min(queued, ahead); ++n) {
    const Pending& next = pending[(oldest + n) % ahead];
    insert_name(next.name, next.key, next.row);
  }
}

// The update run's lookups, a batch of list lines at a time. Each lookup waits for memory
// far away three times over: the name's slot, where its row begins, the row's line. Asked
// for over the whole batch, step by step, those waits overlap: the same run over 10^7 rows
// with a list of 10^6 took 2.95 s looking each line up alone, 2.52 s in batches. Only the
// lines already read from the file join a batch, so that a list through a pipe is still
// decided line by line.
struct Pending {
  ListedPackage package;
  NameKey key;
  std::int32_t row = -1;
};
constexpr std::size_t batch_size = 16;
Pending batch[batch_size];
std::size_t batch_count = 0;  // lines in the batch
std::size_t batch_next = 0;   // the first line not handed out yet

// The first row of `name`, whose key is `key`, or -1.
std::int32_t find_row(std::string_view name, const NameKey& key) {
  if (capacity == 0) return -1;
  const Slot& slot = slot_for(name, key);
  return slot.row == 0 ? -1 : static_cast<std::int32_t>(slot.row & ~name_in_text);
}

void look_up_batch() {
  for (std::size_t n = 0; n < batch_count; ++n) {
    batch[n].key = key_of(batch[n].package.name);
    if (capacity != 0) __builtin_prefetch(table.get() + start_place(batch[n].key.hash));
  }
  for (std::size_t n = 0; n < batch_count; ++n) {
    batch[n].row = find_row(batch[n].package.name, batch[n].key);
    if (batch[n].row != -1) __builtin_prefetch(row_starts.data() + (batch[n].row - 1));
  }
  for (std::size_t n = 0; n < batch_count; ++n) {
    if (batch[n].row == -1) continue;
    const auto row = static_cast<std::size_t>(batch[n].row - 1);
    __builtin_prefetch(segment_of(row).text.data() + row_starts[row]);
  }
}

// Reads the next batch of the list; false at its end.
bool read_batch(PackageList& list) {
  batch_count = batch_next = 0;
  while (batch_count < batch_size && (batch_count == 0 || listed_package_waiting(list)) &&
         read_listed_package(list, batch[batch_count].package))
    ++batch_count;
  if (batch_count == 0) return false;
  look_up_batch();
  return true;
}

}  // namespace

void reset_lookup() {
  batch_count = batch_next = 0;
  table.reset();
  capacity = 0;
}

void prepare_lookup(PackageList&) {}

bool read_index(const std::string& url, std::int32_t repository) {
  TextBlock text;
  read_rest_of_text(index_file, text);
  std::size_t at = 0;
  const std::string_view header = next_text_line(text.view(), at);
  check_index_header(header, url);
  return add_rows(std::move(text), at, repository, counted_rows(header));
}

void finish_lookup() {
  index_names();
}

}  // namespace catalogue

std::int32_t find_package(std::string_view name) {
  return catalogue::find_row(name, catalogue::key_of(name));
}

bool next_listed_package(PackageList& list, Offer& offer) {
  if (catalogue::batch_next == catalogue::batch_count && !catalogue::read_batch(list)) return false;
  const catalogue::Pending& next = catalogue::batch[catalogue::batch_next++];
  catalogue::offer_row(next.package, next.row, offer);
  return true;
}
