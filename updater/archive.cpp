// SPDX-License-Identifier: GPL-2.0-or-later
// The archive check, over the CRC-32 and inflation of inflate.h.
//
// An archive is read the way a zip reader finds its way: the end record at the end of the
// file, the central directory it points to, and then, front to back, each member's local
// header and data. Every member is held to its central entry before a byte of it is
// unpacked, so none can unpack to more than the directory says, and the local entries must
// run from the first byte to the directory without a gap: a stored inner zip is just data,
// and a file cut anywhere lacks the end record that would point to a directory that fits.
#include "archive.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "inflate.h"
#include "system_files.h"

namespace {

// Offsets and sizes in the file, as wide as the platform's (system_facts.h); what a member
// inflates to is no place in the file, and is counted in 64 bits everywhere.
using Offset = std::make_unsigned_t<sys::FileOffset>;

constexpr std::uint32_t local_signature = 0x04034b50;
constexpr std::uint32_t directory_signature = 0x02014b50;
constexpr std::uint32_t end_signature = 0x06054b50;
constexpr std::uint32_t descriptor_signature = 0x08074b50;

constexpr std::uint16_t stored = 0;
constexpr std::uint16_t deflated = 8;
constexpr std::uint16_t encrypted_flag = 1;
constexpr std::uint16_t descriptor_flag = 8;      // CRC-32 and sizes follow the data
constexpr std::uint16_t utf8_names_flag = 0x800;  // how to read the name: both headers agree
// Zip 4.5 (zip64); what needs a later version is more than store and deflate can give.
constexpr unsigned highest_version_needed = 45;

constexpr std::size_t end_record_size = 22;
constexpr std::size_t directory_entry_size = 46;
constexpr std::size_t local_header_size = 30;

// The run's one read buffer, made once for the run, so that no archive pays for allocating
// or clearing it.
constexpr std::size_t read_block_size = sys::archive_block_size;
const std::unique_ptr<unsigned char[]> read_blocks =
    std::make_unique_for_overwrite<unsigned char[]>(read_block_size);
unsigned char* const read_block = read_blocks.get();

// The inflater's output, only counted and checked, never kept: made at the first deflated
// member, as a run may fetch none.
unsigned char* inflate_output() {
  static const std::unique_ptr<unsigned char[]> output =
      std::make_unique_for_overwrite<unsigned char[]>(inflate_output_size);
  return output.get();
}

// The little-endian numbers of zip's headers, of 2 and 4 bytes.
std::uint32_t little_endian_16(const unsigned char* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8;
}

std::uint32_t little_endian_32(const unsigned char* bytes) {
  return little_endian_16(bytes) | little_endian_16(bytes + 2) << 16;
}

// A member as its central directory entry gives it.
struct Entry {
  std::uint32_t offset = 0;  // of the local header
  std::uint32_t crc = 0;
  std::uint32_t compressed = 0;
  std::uint32_t size = 0;
  std::uint32_t name_at = 0;  // in Directory::names
  std::uint16_t name_length = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
};

// The file through read_block. Bytes read in order from the first one on go into the
// CRC-32 of the whole file; the file's size, known from the start, tells where it ends.
struct Stream {
  sys::File file = sys::no_file;
  Offset size = 0;
  Offset block_offset = 0;  // of read_block[0] in the file
  std::size_t begin = 0;    // read_block[begin, end) is read and not yet used
  std::size_t end = 0;
  std::uint32_t crc = 0;
  Offset summed = 0;  // bytes of the file in the CRC-32
  // What a read that fails now means, and the member it is about, if any.
  ArchiveVerdict refusal = ArchiveVerdict::damaged;
  const Entry* member = nullptr;
};

bool refuse(Stream& s, ArchiveVerdict verdict) {
  s.refusal = verdict;
  return false;
}

Offset offset(const Stream& s) {
  return s.block_offset + s.begin;
}

// Reads on from where the buffer's bytes end, into its free room, or in their place when
// they are all used; false at the end of the file or on a read error.
bool read_more(Stream& s) {
  if (s.begin == s.end) {
    s.block_offset += s.end;
    s.begin = s.end = 0;
  }
  const Offset at = s.block_offset + s.end;
  if (at >= s.size || s.end == read_block_size) return false;
  const sys::FileOffset count = sys::read_file(
      s.file, read_block + s.end,
      static_cast<sys::FileOffset>(std::min<Offset>(read_block_size - s.end, s.size - at)));
  if (count <= 0) return false;
  // A read that starts before the summed bytes end (the end record's search reads its
  // pieces overlapping) adds only the bytes past them.
  const Offset read_end = at + static_cast<Offset>(count);
  if (at <= s.summed && s.summed < read_end) {
    const auto known = static_cast<std::size_t>(s.summed - at);
    s.crc = crc32_add(s.crc, read_block + s.end + known, static_cast<std::size_t>(count) - known);
    s.summed = read_end;
  }
  s.end += static_cast<std::size_t>(count);
  return true;
}

// Leaves at least one unused byte in the buffer; false at the end of the file or on a read
// error.
bool fill(Stream& s) {
  return s.begin < s.end || read_more(s);
}

// Moves to `at` in the file: within the buffer when it holds that byte, without a seek when
// the file is read up to there.
bool go_to(Stream& s, Offset at) {
  if (at >= s.block_offset && at < s.block_offset + s.end) {
    s.begin = static_cast<std::size_t>(at - s.block_offset);
    return true;
  }
  if (at != s.block_offset + s.end && !sys::seek_file(s.file, static_cast<sys::FileOffset>(at)))
    return false;
  s.block_offset = at;
  s.begin = s.end = 0;
  return true;
}

// Hands the next `count` bytes to `take_piece`, a piece at a time; false when the file
// ends first.
template <typename TakePiece>
bool pass(Stream& s, Offset count, TakePiece take_piece) {
  while (count > 0) {
    if (!fill(s)) return false;
    const auto piece = static_cast<std::size_t>(std::min<Offset>(count, s.end - s.begin));
    take_piece(read_block + s.begin, piece);
    s.begin += piece;
    count -= piece;
  }
  return true;
}

bool skip(Stream& s, Offset count) {
  return pass(s, count, [](const unsigned char*, std::size_t) {});
}

bool take(Stream& s, unsigned char* out, std::size_t count) {
  return pass(s, count, [&out](const unsigned char* bytes, std::size_t piece) {
    std::memcpy(out, bytes, piece);
    out += piece;
  });
}

bool take_word(Stream& s, std::uint32_t& word) {
  unsigned char bytes[4];
  if (!take(s, bytes, sizeof bytes)) return false;
  word = little_endian_32(bytes);
  return true;
}

struct Directory {
  Offset offset = 0;
  std::vector<Entry> entries;  // by offset
  std::string names;
};

// What a zip reader can read here: store or deflate, no encryption, no later version. The
// refusal names the member the stream is at.
bool readable(Stream& s, unsigned version_needed, std::uint16_t flags, std::uint16_t method) {
  if ((flags & encrypted_flag) != 0) return refuse(s, ArchiveVerdict::member_encrypted);
  if ((version_needed & 0xFF) > highest_version_needed || (method != stored && method != deflated))
    return refuse(s, ArchiveVerdict::member_unreadable);
  return true;
}

// Whether the file's first bytes are a local header's signature, as an archive's are.
bool begins_as_archive(Stream& s) {
  std::uint32_t signature = 0;
  return go_to(s, 0) && take_word(s, signature) && signature == local_signature;
}

// The verdict on a file that no end record ends: one whose comment stops short of the end is
// an archive with bytes after it; otherwise the file is cut short, or no archive at all.
bool refuse_without_end_record(Stream& s, bool record_before_end) {
  if (record_before_end) return refuse(s, ArchiveVerdict::bytes_after);
  return refuse(s, begins_as_archive(s) ? ArchiveVerdict::cut_short : ArchiveVerdict::not_zip);
}

// The most bytes that the end record and its comment take: zip counts a comment's bytes in 16
// bits.
constexpr Offset end_search_size = end_record_size + 0xFFFF;

// The file's bytes [at, at + count) in read_block, from s.begin on; read anew unless the
// buffer holds them all.
bool hold(Stream& s, Offset at, std::size_t count) {
  if (at < s.block_offset || at + count > s.block_offset + s.end) {
    if (at != s.block_offset + s.end && !sys::seek_file(s.file, static_cast<sys::FileOffset>(at)))
      return false;
    s.block_offset = at;
    s.begin = s.end = 0;
    while (s.end < count)
      if (!read_more(s)) return false;
  }
  s.begin = static_cast<std::size_t>(at - s.block_offset);
  return true;
}

// The end record that the file ends with: its comment reaches exactly to the end, the
// directory it counts lies right before it, on the one disk. The first such record from the
// front of the file's last 65,557 bytes, so that a comment cannot hide the real one; looked
// for in pieces of the read buffer, each overlapping the one before by a record less a byte,
// so that every record lies whole in one piece and every build gives the same verdict.
bool find_end_record(Stream& s, Offset& directory_offset, std::size_t& count) {
  // An end record whose directory does not lie right before it belongs to no archive that
  // ends here (a stored inner zip's, in an archive cut after it); one that names other disks
  // is an archive this check does not read.
  bool record_at_end = false, record_before_end = false;
  const Offset first = s.size - std::min<Offset>(s.size, end_search_size);
  for (Offset piece = first; piece + end_record_size <= s.size;
       piece += read_block_size - (end_record_size - 1)) {
    const auto length = static_cast<std::size_t>(std::min<Offset>(read_block_size, s.size - piece));
    if (!hold(s, piece, length)) return false;
    const unsigned char* const bytes = read_block + s.begin;
    for (std::size_t at = 0; at + end_record_size <= length; ++at) {
      // The next place of the signature's first byte: memchr passes over the bytes between.
      const auto* record = static_cast<const unsigned char*>(
          std::memchr(bytes + at, end_signature & 0xFF, length - end_record_size + 1 - at));
      if (record == nullptr) break;
      at = static_cast<std::size_t>(record - bytes);
      const Offset record_offset = piece + at;
      if (little_endian_32(record) != end_signature) continue;
      const Offset record_end = record_offset + end_record_size + little_endian_16(record + 20);
      const Offset offset_found = little_endian_32(record + 16);
      const std::size_t count_found = little_endian_16(record + 10);
      if (record_end > s.size || offset_found + little_endian_32(record + 12) != record_offset)
        continue;
      const bool one_disk = little_endian_16(record + 4) == 0 &&
                            little_endian_16(record + 6) == 0 &&
                            little_endian_16(record + 8) == count_found;
      if (record_end != s.size) {
        record_before_end = record_before_end || one_disk;
        continue;
      }
      record_at_end = true;
      if (one_disk) {
        directory_offset = offset_found;
        count = count_found;
        s.size = record_offset;  // the directory ends where the record begins
        return true;
      }
    }
  }
  return record_at_end ? false : refuse_without_end_record(s, record_before_end);
}

// One central directory entry, signature included, into `entry`; its name goes on `names`.
// A member that cannot be read is refused once its name is known.
bool read_directory_entry(Stream& s, std::string& names, Entry& entry) {
  unsigned char header[directory_entry_size];
  if (!take(s, header, sizeof header) || little_endian_32(header) != directory_signature)
    return false;
  entry.flags = static_cast<std::uint16_t>(little_endian_16(header + 8));
  entry.method = static_cast<std::uint16_t>(little_endian_16(header + 10));
  entry.crc = little_endian_32(header + 16);
  entry.compressed = little_endian_32(header + 20);
  entry.size = little_endian_32(header + 24);
  entry.name_length = static_cast<std::uint16_t>(little_endian_16(header + 28));
  entry.offset = little_endian_32(header + 42);
  entry.name_at = static_cast<std::uint32_t>(names.size());
  if (little_endian_16(header + 34) != 0 ||
      !pass(s, entry.name_length,
            [&names](const unsigned char* bytes, std::size_t piece) {
              names.append(reinterpret_cast<const char*>(bytes), piece);
            }) ||
      !skip(s, Offset{little_endian_16(header + 30)} + little_endian_16(header + 32)))
    return false;
  s.member = &entry;
  if (!readable(s, little_endian_16(header + 6), entry.flags, entry.method)) return false;
  s.member = nullptr;
  return true;
}

// Heap sort: n log n whatever order the directory lists its entries in, and on DOS a tenth
// of the code of std::sort, whose introsort brings a heap sort and an insertion sort too:
// the DOS .EXE is 864 bytes larger with std::sort.
void sort_by_offset(std::vector<Entry>& entries) {
  const auto sift_down = [&entries](std::size_t root, std::size_t end) {
    for (std::size_t child; (child = 2 * root + 1) < end; root = child) {
      if (child + 1 < end && entries[child].offset < entries[child + 1].offset) ++child;
      if (entries[child].offset <= entries[root].offset) return;
      std::swap(entries[root], entries[child]);
    }
  };
  for (std::size_t root = entries.size() / 2; root-- > 0;) sift_down(root, entries.size());
  for (std::size_t end = entries.size(); end > 1;) {
    std::swap(entries[0], entries[--end]);
    sift_down(0, end);
  }
}

// The central directory, which lists each local entry once and ends where the end record
// begins.
bool read_directory(Stream& s, Directory& directory) {
  std::size_t count = 0;
  const Offset file_size = s.size;
  if (!find_end_record(s, directory.offset, count) || !go_to(s, directory.offset)) return false;
  // Each entry takes at least its fixed part: no count beyond what the directory's bytes hold
  // is believed, and the entries are made at once, each read into its place.
  if (count > (s.size - directory.offset) / directory_entry_size) return false;
  directory.entries = std::vector<Entry>(count);
  for (Entry& entry : directory.entries)
    if (!read_directory_entry(s, directory.names, entry)) return false;
  if (offset(s) != s.size) return false;
  s.size = file_size;
  auto& entries = directory.entries;
  sort_by_offset(entries);
  return std::adjacent_find(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
           return a.offset == b.offset;
         }) == entries.end();
}

// What a member's data turned out to hold.
struct Unpacked {
  std::uint32_t crc = 0;
  Offset compressed = 0;
  std::uint64_t size = 0;
};

bool read_stored(Stream& s, std::uint32_t count, Unpacked& data) {
  data.compressed = count;
  data.size = count;
  return pass(s, count, [&data](const unsigned char* bytes, std::size_t piece) {
    data.crc = crc32_add(data.crc, bytes, piece);
  });
}

// A member's deflated data as the inflater takes it: what the buffer holds, a piece at a
// time, up to the member's compressed size; and what comes out, which may not pass its size.
struct Inflating {
  Stream* s;
  Offset compressed_left;
  std::uint64_t size_limit;
  Unpacked* data;
};

bool more_input(void* context, const unsigned char*& bytes, std::size_t& count) {
  auto& m = *static_cast<Inflating*>(context);
  if (m.compressed_left == 0 || !fill(*m.s)) return false;
  count = static_cast<std::size_t>(std::min<Offset>(m.s->end - m.s->begin, m.compressed_left));
  bytes = read_block + m.s->begin;
  m.s->begin += count;
  m.compressed_left -= count;
  m.data->compressed += count;
  return true;
}

bool take_output(void* context, const unsigned char* bytes, std::size_t count) {
  auto& m = *static_cast<Inflating*>(context);
  m.data->crc = crc32_add(m.data->crc, bytes, count);
  m.data->size += count;
  return m.data->size <= m.size_limit;
}

// A deflate stream of at most `compressed_limit` bytes that unpacks to at most
// `size_limit` bytes; it ends where the stream says it ends, and the bytes after it are
// left in the buffer.
bool read_deflated(Stream& s, Offset compressed_limit, std::uint64_t size_limit, Unpacked& data) {
  Inflating member{&s, compressed_limit, size_limit, &data};
  Inflation inflation;
  inflation.context = &member;
  inflation.more_input = more_input;
  inflation.take_output = take_output;
  inflation.output = inflate_output();
  if (!inflate_member(inflation)) return false;
  s.begin -= inflation.unused;
  data.compressed -= inflation.unused;
  return true;
}

// The CRC-32 and sizes after a member's data, with or without their signature.
bool read_descriptor(Stream& s, std::uint32_t& crc, std::uint32_t& compressed,
                     std::uint32_t& size) {
  if (!take_word(s, crc)) return false;
  if (crc == descriptor_signature && !take_word(s, crc)) return false;
  return take_word(s, compressed) && take_word(s, size);
}

// The next `count` bytes are `name`.
bool take_same_name(Stream& s, const char* name, std::size_t count) {
  bool same = true;
  return pass(s, count,
              [&](const unsigned char* bytes, std::size_t piece) {
                same = same && std::memcmp(bytes, name, piece) == 0;
                name += piece;
              }) &&
         same;
}

// A local entry after its signature: header, name, extra field, data and, when the flags
// say so, the data descriptor, all as its central entry gives them. Stored data with a
// descriptor and encrypted data cannot be checked as they are read: both are refused.
bool read_member(Stream& s, Entry& entry, const std::string& names) {
  unsigned char header[local_header_size - 4];
  if (!take(s, header, sizeof header)) return false;
  const auto flags = static_cast<std::uint16_t>(little_endian_16(header + 2));
  const bool described_after = (flags & descriptor_flag) != 0;
  if (!readable(s, little_endian_16(header), flags, entry.method)) return false;
  if (entry.method == stored && described_after)
    return refuse(s, ArchiveVerdict::member_unreadable);
  if (little_endian_16(header + 4) != entry.method ||
      ((flags ^ entry.flags) & utf8_names_flag) != 0 ||
      little_endian_16(header + 22) != entry.name_length ||
      !take_same_name(s, names.data() + entry.name_at, entry.name_length) ||
      !skip(s, little_endian_16(header + 24)))
    return false;
  if (!described_after && (little_endian_32(header + 10) != entry.crc ||
                           little_endian_32(header + 14) != entry.compressed ||
                           little_endian_32(header + 18) != entry.size))
    return false;
  Unpacked data;
  bool unpacked = false;
  std::uint32_t crc = entry.crc, compressed = entry.compressed, size = entry.size;
  if (entry.method == stored && !described_after)
    unpacked = read_stored(s, entry.compressed, data);
  else if (entry.method == deflated)
    unpacked = read_deflated(s, entry.compressed, entry.size, data) &&
               (!described_after || read_descriptor(s, crc, compressed, size));
  return unpacked && crc == entry.crc && compressed == entry.compressed && size == entry.size &&
         data.crc == entry.crc && data.compressed == entry.compressed && data.size == entry.size;
}

// The local entries, from the first byte to the directory, each one that the directory
// lists and each listed one.
bool read_members(Stream& s, Directory& directory) {
  auto& entries = directory.entries;
  std::size_t met = 0;
  if (!go_to(s, 0)) return false;
  while (offset(s) < directory.offset) {
    const Offset at = offset(s);
    auto entry = std::lower_bound(entries.begin(), entries.end(), at,
                                  [](const Entry& e, Offset o) { return e.offset < o; });
    std::uint32_t signature = 0;
    if (entry == entries.end() || entry->offset != at || !take_word(s, signature) ||
        signature != local_signature)
      return false;
    s.member = &*entry;
    s.refusal = ArchiveVerdict::member_damaged;
    if (!read_member(s, *entry, directory.names)) return false;
    s.member = nullptr;
    s.refusal = ArchiveVerdict::damaged;
    ++met;
  }
  return offset(s) == directory.offset && met == entries.size();
}

void read_archive(Stream& s, ArchiveCheck& check) {
  Directory directory;
  if (read_directory(s, directory) && read_members(s, directory) && skip(s, s.size - offset(s)) &&
      s.summed == s.size) {
    check.verdict = ArchiveVerdict::complete;
    return;
  }
  check.verdict = s.refusal;
  if (s.member != nullptr)
    check.member = directory.names.substr(s.member->name_at, s.member->name_length);
}

}  // namespace

ArchiveCheck check_archive(const std::string& path) {
  Stream s;
  s.file = sys::open_file(path);
  if (s.file == sys::no_file) return {};
  const sys::FileOffset size = sys::file_size(s.file);
  ArchiveCheck check;
  if (size > 0) {
    s.size = static_cast<Offset>(size);
    read_archive(s, check);
    check.crc = s.crc;
  }
  sys::close_file(s.file);
  return check;
}

ArchiveCheck check_downloaded_archive(const std::string& path, const std::string& checksum) {
  ArchiveCheck check = check_archive(path);
  if (check.complete() && parse_checksum(checksum, check.index_crc) && check.crc != check.index_crc)
    check.verdict = ArchiveVerdict::crc_differs;
  return check;
}

bool parse_checksum(const std::string& field, std::uint32_t& crc) {
  if (field.size() != 8) return false;
  std::uint32_t value = 0;
  for (char c : field) {
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9')
      digit = static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    else
      return false;
    value = (value << 4) | digit;
  }
  crc = value;
  return true;
}
