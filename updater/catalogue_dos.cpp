// SPDX-License-Identifier: GPL-2.0-or-later
// The catalogue where all the program's data share one 64 KiB segment (DOS), so that no
// index's text fits whole. The list is held and its names noted before any index is read,
// and of each index, read a line at a time, only the rows of listed names that no earlier
// row has given are kept, without their descriptions. The kept rows are a text like an
// index's own, so the rows are the same from there on; only the lookup is the table of the
// listed names, as no row but theirs is kept.
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "catalogue_rows.h"
#include "fatal.h"
#include "system_files.h"

namespace catalogue {

namespace {

static_assert(sys::data_in_one_segment,
              "where the data do not share one segment, catalogue_hosted.cpp");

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

}  // namespace

void reset_lookup() {
  listed_names.clear();
  listed_heads.clear();
}

void prepare_lookup(PackageList& list) {
  note_listed_names(list);
}

bool read_index(const std::string& url, std::int32_t repository) {
  std::string header;
  const bool header_ended = read_line(index_file, header);
  check_index_header(header, url);
  return keep_listed_rows(repository, counted_rows(header), header_ended);
}

void finish_lookup() {}

}  // namespace catalogue

std::int32_t find_package(std::string_view name) {
  const catalogue::ListedName* listed = catalogue::listed_name(name);
  return listed == nullptr ? -1 : listed->row;
}

// The list is held, so its lines are looked up one at a time, as they are read.
bool next_listed_package(PackageList& list, Offer& offer) {
  static ListedPackage package;
  if (!read_listed_package(list, package)) return false;
  catalogue::offer_row(package, find_package(package.name), offer);
  return true;
}
