// SPDX-License-Identifier: GPL-2.0-or-later
#include "catalogue.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "config.h"
#include "download.h"
#include "fatal.h"
#include "fields.h"
#include "messages.h"
#include "system.h"
#include "text.h"

namespace {

constexpr int index_file = 1;
const std::string working_file = "vorkap.tmp";
constexpr std::string_view index_header = "FD-REPOv1";
constexpr char field_separator = '\t';

[[noreturn]] void out_of_memory() {
  fatal_error(message_text(Message::out_of_memory));
}

// Every index's text stays in memory as it was read, once; a row is where its line begins.
// The fields are found again when a row is asked for, so a row costs 4 bytes whatever its
// length, and its texts are never copied while the catalogue is built.
std::vector<TextBlock> texts;

// Rows of one repository whose lines begin within 4 GiB of the segment's first byte.
struct Segment {
  std::string_view text;  // from the first row's line to the end of the last one's
  std::int32_t repository;
  std::size_t first_row;  // counted from 0
};
std::vector<Segment> segments;
std::vector<std::uint32_t> row_starts;  // each row's offset in its segment's text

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

const Segment& segment_of(std::size_t row) {
  auto after = std::upper_bound(
      segments.begin(), segments.end(), row,
      [](std::size_t wanted, const Segment& segment) { return wanted < segment.first_row; });
  return *(after - 1);
}

// The bytes of a row's line with its line end, if it has one.
std::string_view raw_line(const Segment& segment, std::size_t row) {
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

// The fields of a row's line, the repository left unset.
RowFields fields_in(std::string_view line) {
  RowFields fields{};
  std::size_t at = 0;
  fields.name = split_field(line, field_separator, at);
  fields.version = split_field(line, field_separator, at);
  split_field(line, field_separator, at);  // the description
  fields.checksum = split_field(line, field_separator, at);
  return fields;
}

RowFields fields_of(std::size_t row) {
  const Segment& segment = segment_of(row);
  std::size_t at = 0;
  RowFields fields = fields_in(next_text_line(raw_line(segment, row), at));
  fields.repository = segment.repository;
  return fields;
}

// A row's name: its line up to the first TAB, or the whole line.
std::string_view name_in(std::string_view raw) {
  // Names are short: a plain loop finds their end sooner than a call of memchr.
  std::size_t tab = 0;
  while (tab < raw.size() && raw[tab] != field_separator) ++tab;
  if (tab < raw.size()) return std::string_view(raw.data(), tab);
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
// insertion waits for a slot far away in memory; asking for the slots of the rows a few
// places ahead lets those waits overlap. The rows still go in in their order.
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

// The number of package lines that the header gives as its fourth field, or -1 when that
// field is no number.
std::int64_t counted_rows(std::string_view header) {
  std::size_t at = 0;
  std::string_view field;
  for (int n = 0; n < 4; ++n) field = split_field(header, field_separator, at);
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

// An index is whole unless its header counted rows (`counted` not -1) and it holds another
// number of them, or ends without a line end: a cut inside the last row leaves the count
// right (1.1 of 1.10).
bool index_whole(std::int64_t counted, std::uint64_t rows, bool line_ended) {
  return counted < 0 || (static_cast<std::uint64_t>(counted) == rows && line_ended);
}

// Notes a row for every line of `text` from `at` on. False, with nothing kept, when the
// index is not whole.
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

// The update run's lookups, a batch of list lines at a time. Each lookup waits for memory
// far away three times over: the name's slot, where its row begins, the row's line. Asked
// for over the whole batch, step by step, those waits overlap. Only the lines already read
// from the file join a batch, so that a list through a pipe is still decided line by line.
struct Pending {
  ListedPackage package;
  std::int32_t row = -1;
};
constexpr std::size_t batch_size = 16;
Pending batch[batch_size];
std::size_t batch_count = 0;  // lines in the batch
std::size_t batch_next = 0;   // the first line not handed out yet

void look_up_batch() {
  if (capacity != 0)
    for (std::size_t n = 0; n < batch_count; ++n)
      __builtin_prefetch(table.get() + start_place(key_of(batch[n].package.name).hash));
  for (std::size_t n = 0; n < batch_count; ++n) {
    batch[n].row = find_package(batch[n].package.name);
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

// --- Where all the program's data share one 64 KiB segment (sys::data_in_one_segment, DOS),
// no index's text fits whole. The list is then held and its names noted before any index is
// read, and of each index, read a line at a time, only the rows of listed names that no
// earlier row has given are kept, without their descriptions. The kept rows are a text like
// an index's own, so the catalogue is the same from there on; only the lookup is the table
// of the listed names, as no row but theirs is kept.
struct ListedName {
  std::string_view name;   // in the held list's text
  std::int32_t row = -1;   // its row (from 1); -1 while no index has given it one
  std::uint16_t next = 0;  // the place of the next name of its chain, 0 after the last
  std::uint16_t tag = 0;   // its hash's top 16 bits
};
constexpr std::int32_t row_pending = 0;  // given by the index being read, if it is whole
std::vector<ListedName> listed_names;    // each name once
// The lookup from a name to its place among them (from 1): a chain of places for each value of
// the hash's low bits, which start at 16-bit heads, at least twice as many as the names. Most
// rows of an index are of names the list does not hold, and most of those find an empty chain
// or one whose tags all differ, with no comparison of texts.
std::vector<std::uint16_t> listed_heads;
std::size_t listed_mask = 0;
// The table numbers places in 16 bits; 64 KiB of data never holds as many names.
constexpr std::size_t most_listed_names = 0xFFFF;

// The hash of a name from its length and its first and last four bytes (of a shorter name, its
// bytes): it costs the same for every name, with no pass over the name's bytes.
[[gnu::always_inline]] inline std::uint32_t listed_hash(std::string_view name) {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  const std::size_t length = name.size();
  if (length >= 4) {
    // One load each: the DOS build, freestanding, would copy byte by byte for std::memcpy.
    __builtin_memcpy(&first, name.data(), 4);
    __builtin_memcpy(&last, name.data() + length - 4, 4);
  } else if (length != 0) {
    std::memcpy(&first, name.data(), length);
  }
  std::uint32_t hash = (first ^ static_cast<std::uint32_t>(length)) * 0x9E3779B1u;
  hash = (hash ^ hash >> 15 ^ last) * 0x85EBCA77u;
  return hash ^ hash >> 13;
}

// The place of `name` among the listed names, 0 when the list does not hold it. Inlined in
// the reading of an index's rows, where it is the cost of nearly every row.
[[gnu::always_inline]] inline std::size_t place_in_chain(std::string_view name) {
  const std::uint32_t hash = listed_hash(name);
  const auto tag = static_cast<std::uint16_t>(hash >> 16);
  for (std::size_t place = listed_heads[hash & listed_mask]; place != 0;) {
    const ListedName& listed = listed_names[place - 1];
    if (listed.tag == tag && listed.name == name) return place;
    place = listed.next;
  }
  return 0;
}

std::size_t listed_place(std::string_view name) {
  return place_in_chain(name);
}

void note_listed_names(PackageList& list) {
  hold_package_list(list);
  // Room for a name a line, as many as there can be.
  const std::size_t count = most_held_lines(list);
  if (count > most_listed_names) out_of_memory();
  std::size_t heads = 1;
  while (heads < 2 * count) heads *= 2;
  listed_heads.assign(heads, 0);
  listed_mask = heads - 1;
  listed_names.reserve(count);
  ListedPackage package;
  while (read_listed_package(list, package)) {
    if (listed_place(package.name) != 0) continue;
    const std::uint32_t hash = listed_hash(package.name);
    std::uint16_t& head = listed_heads[hash & listed_mask];
    listed_names.push_back({package.name, -1, head, static_cast<std::uint16_t>(hash >> 16)});
    head = static_cast<std::uint16_t>(listed_names.size());
  }
  rewind_package_list(list);
}

ListedName* listed_name(std::string_view name) {
  if (listed_heads.empty()) return nullptr;
  const std::size_t place = listed_place(name);
  return place == 0 ? nullptr : &listed_names[place - 1];
}

// An index row's name: its line up to the first TAB, or the whole line; `line` is the row's
// line, or with `with_end` its bytes up to its line end and that too.
[[gnu::always_inline]] inline std::string_view name_of_row(std::string_view line, bool with_end) {
  const void* tab = std::memchr(line.data(), field_separator, line.size());
  std::size_t at = 0;
  return tab != nullptr ? std::string_view(
                              line.data(),
                              static_cast<std::size_t>(static_cast<const char*>(tab) - line.data()))
         : with_end ? next_text_line(line, at)
                    : line;
}

// A kept row: the name, the version and the checksum in their places, the description empty.
void append_kept_row(std::string& kept, std::string_view line) {
  const RowFields fields = fields_in(line);
  kept += fields.name;
  kept += field_separator;
  kept += fields.version;
  kept += field_separator;
  kept += field_separator;
  kept += fields.checksum;
  kept += '\n';
}

// Reads the rest of the open index, its header read, keeping the rows of listed names. False,
// with nothing kept, when the index is not whole.
bool keep_listed_rows(std::int32_t repository, std::int64_t counted, bool header_ended) {
  std::string kept;
  std::vector<ListedName*> taken;
  std::int64_t rows = 0;
  bool line_ended = header_ended;
  std::string store;
  // A row of a listed name that no earlier row has given.
  const auto keep = [&](std::size_t place, std::string_view line) {
    ListedName* listed = &listed_names[place - 1];
    if (listed->row != -1) return;
    listed->row = row_pending;
    taken.push_back(listed);
    append_kept_row(kept, line);
  };
  // The lines whose end is in the buffer, without a call each: nearly every row of an index is
  // of a name the list does not hold, and costs a search for its TAB, a hash and a look at a
  // chain or two. A line the buffer cuts comes whole from read_line.
  for (std::string_view text; !(text = buffered_text(index_file)).empty();) {
    const char* line = text.data();
    const char* const end = line + text.size();
    for (const char* lf; (lf = static_cast<const char*>(std::memchr(
                              line, '\n', static_cast<std::size_t>(end - line)))) != nullptr;
         ++rows) {
      const std::string_view raw(line, static_cast<std::size_t>(lf + 1 - line));
      line = lf + 1;
      const std::size_t place = place_in_chain(name_of_row(raw, true));
      std::size_t at = 0;
      if (place != 0) keep(place, next_text_line(raw, at));
    }
    take_buffered_text(index_file, static_cast<std::size_t>(line - text.data()));
    line_ended = true;
    if (line == end) continue;
    std::string_view cut;
    line_ended = read_line(index_file, cut, store);
    ++rows;
    const std::size_t place = listed_place(name_of_row(cut, false));
    if (place != 0) keep(place, cut);
  }
  if (!index_whole(counted, static_cast<std::uint64_t>(rows), line_ended)) {
    for (ListedName* listed : taken) listed->row = -1;
    return false;
  }
  const std::size_t first_row = row_starts.size();
  TextBlock text;
  text.bytes = std::make_unique_for_overwrite<char[]>(kept.size());
  std::memcpy(text.bytes.get(), kept.data(), kept.size());
  text.size = kept.size();
  add_rows(std::move(text), 0, repository, -1);
  for (std::size_t n = 0; n < taken.size(); ++n)
    taken[n]->row = static_cast<std::int32_t>(first_row + n + 1);
  return true;
}

[[noreturn]] void index_malformed(const std::string& url) {
  fatal_error(message_text(Message::index_malformed_start, url) +
              message_text(Message::index_malformed_end));
}

bool has_index_header(std::string_view line) {
  return line.substr(0, index_header.size()) == index_header;
}

// Reads the open index into the catalogue; false when it is cut short.
bool read_index(const std::string& url, std::int32_t repository) {
  if (sys::data_in_one_segment) {
    std::string header;
    const bool header_ended = read_line(index_file, header);
    if (!has_index_header(header)) index_malformed(url);
    return keep_listed_rows(repository, counted_rows(header), header_ended);
  }
  TextBlock text;
  read_rest_of_text(index_file, text);
  std::size_t at = 0;
  const std::string_view header = next_text_line(text.view(), at);
  if (!has_index_header(header)) index_malformed(url);
  return add_rows(std::move(text), at, repository, counted_rows(header));
}

void report_unavailable(const std::string& url) {
  print_problem_line(message_text(Message::index_unavailable, url));
}

}  // namespace

void reset_catalogue() {
  batch_count = batch_next = 0;
  texts.clear();
  segments.clear();
  row_starts.clear();
  row_starts.shrink_to_fit();
  table.reset();
  capacity = 0;
  listed_names.clear();
  listed_heads.clear();
}

bool fetch_repository_indexes(PackageList& list) {
  print_line(message_text(Message::fetching_indexes));
  bool all_fetched = true;
  reset_catalogue();
  if (sys::data_in_one_segment) note_listed_names(list);
  for (int i = 1; i <= repository_count(); ++i) {
    const std::string& url = repository_url(i);
    // A stale file must never pass for this repository's index.
    delete_file(working_file);
    if (run_download(url + "index.lst", working_file) != 0 ||
        !open_text_file(index_file, working_file)) {
      report_unavailable(url);
      all_fetched = false;
      continue;
    }
    // An index cut short, by a server or a connection that ended early, is no index.
    const bool whole = read_index(url, i);
    close_file(index_file);
    if (!whole) {
      report_unavailable(url);
      all_fetched = false;
    }
  }
  delete_file(working_file);
  if (!sys::data_in_one_segment) index_names();
  return all_fetched;
}

std::int32_t find_package(std::string_view name) {
  if (sys::data_in_one_segment) {
    const ListedName* listed = listed_name(name);
    return listed == nullptr ? -1 : listed->row;
  }
  if (capacity == 0) return -1;
  const Slot& slot = slot_for(name, key_of(name));
  return slot.row == 0 ? -1 : static_cast<std::int32_t>(slot.row & ~name_in_text);
}

bool next_listed_package(PackageList& list, Offer& offer) {
  if (batch_next == batch_count && !read_batch(list)) return false;
  const Pending& next = batch[batch_next++];
  offer = Offer{};
  offer.package = &next.package;
  if (next.row == -1) return true;
  const RowFields fields = fields_of(static_cast<std::size_t>(next.row - 1));
  offer.found = true;
  offer.version = fields.version;
  offer.repository = fields.repository;
  offer.checksum = fields.checksum;
  return true;
}

CatalogueEntry catalogue_row(std::int32_t row) {
  if (row < 1 || row > catalogue_count()) return {};
  const RowFields fields = fields_of(static_cast<std::size_t>(row - 1));
  return {std::string(fields.name), std::string(fields.version), fields.repository,
          std::string(fields.checksum)};
}

std::int32_t catalogue_count() {
  return static_cast<std::int32_t>(row_starts.size());
}
