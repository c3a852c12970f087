// SPDX-License-Identifier: GPL-2.0-or-later
// The catalogue where all the program's data share one 64 KiB segment (DOS), so that no
// index's text fits whole. The list is held and its names noted before any index is read,
// and of each index, read a line at a time, only the rows of listed names that no earlier
// row has given are kept, without their descriptions. The kept rows are a text like an
// index's own, so the rows are the same from there on; only the lookup is the table of the
// listed names, as no row but theirs is kept.
#include <algorithm>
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
  std::uint16_t tag = 0;   // its hash's low 16 bits
};
constexpr std::int32_t row_pending = 0;  // given by the index being read, if it is whole
std::vector<ListedName> listed_names;    // each name once
// The lookup from a name to its place among them (from 1): a chain of places for each value of
// the hash's high bits, which start at 16-bit heads, at least twice as many as the names. Most
// rows of an index are of names the list does not hold, and most of those find an empty chain
// or one whose tags all differ, with no comparison of texts.
std::vector<std::uint16_t> listed_heads;
unsigned listed_shift = 0;  // 32 less the bits that choose a head
// The table numbers places in 16 bits; 64 KiB of data never holds as many names.
constexpr std::size_t most_listed_names = 0xFFFF;

// Four bytes of a name in one load: the freestanding DOS build would copy them one by one
// for std::memcpy.
using UnalignedWord [[gnu::may_alias, gnu::aligned(1)]] = std::uint32_t;
[[gnu::always_inline]] inline std::uint32_t four_bytes(const char* at) {
  return *reinterpret_cast<const UnalignedWord*>(at);
}

// The bytes of a name shorter than four, zero-padded.
std::uint32_t short_name_bytes(std::string_view name) {
  std::uint32_t bytes = 0;
  std::memcpy(&bytes, name.data(), name.size());
  return bytes;
}

// The hash of a name from its length and its first and last four bytes (of a shorter name, its
// bytes): it costs the same for every name, with no pass over the name's bytes, and one
// multiplication, whose high bits choose the head: with the loads below, 12 instructions a
// row of an index on the DOS build, where two multiplications and the bytes copied through
// memory took 20.
[[gnu::always_inline]] inline std::uint32_t listed_hash(std::string_view name) {
  const std::size_t length = name.size();
  std::uint32_t mixed = static_cast<std::uint32_t>(length);
  if (length >= 4) {
    const std::uint32_t last = four_bytes(name.data() + length - 4);
    mixed ^= four_bytes(name.data()) ^ (last << 7 | last >> 25);
  } else if (length != 0) {
    mixed ^= short_name_bytes(name);
  }
  return mixed * 0x9E3779B1u;
}

// The place of `name` among the listed names, 0 when the list does not hold it. Inlined in
// the reading of an index's rows, where it is the cost of nearly every row.
[[gnu::always_inline]] inline std::size_t place_in_chain(std::string_view name) {
  const std::uint32_t hash = listed_hash(name);
  const auto tag = static_cast<std::uint16_t>(hash);
  for (std::size_t place = listed_heads[hash >> listed_shift]; place != 0;) {
    const ListedName& listed = listed_names[place - 1];
    if (listed.tag == tag && listed.name.size() == name.size() &&
        (name.empty() || std::memcmp(listed.name.data(), name.data(), name.size()) == 0))
      return place;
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
  std::size_t heads = 2;
  listed_shift = 31;
  while (heads < 2 * count) heads *= 2, --listed_shift;
  listed_heads.assign(heads, 0);
  listed_names.reserve(count);
  ListedPackage package;
  while (read_listed_package(list, package)) {
    if (listed_place(package.name) != 0) continue;
    const std::uint32_t hash = listed_hash(package.name);
    std::uint16_t& head = listed_heads[hash >> listed_shift];
    listed_names.push_back({package.name, -1, head, static_cast<std::uint16_t>(hash)});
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
// Made in place, not appended piece by piece: the seven appends cost the DOS build 270 cycles
// a kept row (bench/dosbox, 1.4 ms of a run).
void append_kept_row(std::string& kept, std::string_view line) {
  const RowFields fields = fields_in(line);
  const std::size_t at = kept.size();
  // Each kept row ends in CR LF, so that a checksum that ends in a CR of its own keeps it when
  // the row is read back as a text line (which takes one CR off).
  kept.resize(at + fields.name.size() + fields.version.size() + fields.checksum.size() + 5);
  char* to = kept.data() + at;
  for (const std::string_view field :
       {fields.name, fields.version, std::string_view(), fields.checksum}) {
    to = std::copy(field.begin(), field.end(), to);
    *to++ = field_separator;
  }
  to[-1] = '\r';
  *to = '\n';
}

// What keep_listed_rows gathers from an index: the kept rows' text and the names they give.
struct KeptRows {
  std::string text;
  std::vector<ListedName*> taken;
};

// Keeps the row of a listed name that no earlier row has given.
void keep_row(KeptRows& kept, ListedName& listed, std::string_view line) {
  if (listed.row != -1) return;
  listed.row = row_pending;
  kept.taken.push_back(&listed);
  append_kept_row(kept.text, line);
}

// Notes the rows whose line ends in [line, end), keeping those of listed names, and returns
// where the first line that does not end there begins. Nearly every row of an index is of a
// name the list does not hold, and costs a search for its end and for its TAB, a hash and a
// look at a chain or two, with no call: on the DOS build this loop is most of the catalogue's
// time (bench/dosbox: 27 of its 46 ms of work on the emulated CPU, 137 cycles a row, of which
// 70 are the two searches).
const char* scan_rows(const char* line, const char* const end, KeptRows& kept,
                      std::uint32_t& rows) {
  for (const char* lf; (lf = static_cast<const char*>(std::memchr(
                            line, '\n', static_cast<std::size_t>(end - line)))) != nullptr;
       line = lf + 1) {
    ++rows;
    const std::string_view raw(line, static_cast<std::size_t>(lf + 1 - line));
    const std::size_t place = place_in_chain(name_of_row(raw, true));
    std::size_t at = 0;
    if (place != 0 && listed_names[place - 1].row == -1)
      keep_row(kept, listed_names[place - 1], next_text_line(raw, at));
  }
  return line;
}

// Reads the rest of the open index, its header read, keeping the rows of listed names. False,
// with nothing kept, when the index is not whole.
bool keep_listed_rows(std::int32_t repository, std::int64_t counted, bool header_ended) {
  KeptRows kept;
  std::uint32_t rows = 0;  // a FAT file holds less than 4 GiB, and so fewer lines
  bool line_ended = header_ended;
  std::string store;
  // The lines whose end is in the buffer, without a call each; a line that the buffer cuts
  // comes whole with the next buffer, and one that no buffer ends from read_line.
  for (std::string_view text; !(text = buffered_text(index_file)).empty();) {
    const char* const line = scan_rows(text.data(), text.data() + text.size(), kept, rows);
    take_buffered_text(index_file, static_cast<std::size_t>(line - text.data()));
    line_ended = true;
    if (line != text.data()) continue;
    std::string_view cut;
    line_ended = read_line(index_file, cut, store);
    ++rows;
    const std::size_t place = listed_place(name_of_row(cut, false));
    if (place != 0) keep_row(kept, listed_names[place - 1], cut);
  }
  if (!index_whole(counted, rows, line_ended)) {
    for (ListedName* listed : kept.taken) listed->row = -1;
    return false;
  }
  const std::size_t first_row = row_starts.size();
  TextBlock text;
  text.bytes = std::make_unique_for_overwrite<char[]>(kept.text.size());
  std::memcpy(text.bytes.get(), kept.text.data(), kept.text.size());
  text.size = kept.text.size();
  add_rows(std::move(text), 0, repository, -1);
  for (std::size_t n = 0; n < kept.taken.size(); ++n)
    kept.taken[n]->row = static_cast<std::int32_t>(first_row + n + 1);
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
