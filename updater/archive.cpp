// SPDX-License-Identifier: GPL-2.0-or-later
// The archive check, over zlib's CRC-32 and inflate.
//
// An archive is read once, front to back, the way a zip program writes it: each member's
// local header and data, then the central directory, then the end record. Walking it in
// that order means that only the archive's own end record can end it: an end record inside
// a member's data (a stored inner zip) is just data, and a file cut anywhere runs out in
// the middle of some part.
#include "archive.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "system.h"

namespace {

// Without the zip64 extensions, which VORKAP does not read, an archive holds at most this
// many entries, and no member more bytes than this.
constexpr std::size_t max_entries = 0xFFFF;
constexpr std::uint64_t max_member_size = 0xFFFFFFFF;

constexpr std::uint32_t local_signature = 0x04034b50;
constexpr std::uint32_t directory_signature = 0x02014b50;
constexpr std::uint32_t end_signature = 0x06054b50;
constexpr std::uint32_t descriptor_signature = 0x08074b50;

constexpr std::uint16_t stored = 0;
constexpr std::uint16_t deflated = 8;
constexpr std::uint16_t encrypted_flag = 1;
constexpr std::uint16_t descriptor_flag = 8;  // CRC-32 and sizes follow the data

// The run's one read buffer and one buffer for inflated bytes, which are only counted and
// checked, never kept. Made once for the run, so that no archive pays for allocating or
// clearing them.
const std::size_t read_block_size = sys::read_block_size;
const std::size_t inflate_block_size = std::min<std::size_t>(read_block_size, 1 << 15);
const std::unique_ptr<unsigned char[]> read_blocks =
    std::make_unique_for_overwrite<unsigned char[]>(read_block_size + inflate_block_size);
unsigned char* const read_block = read_blocks.get();
unsigned char* const inflate_block = read_block + read_block_size;

std::uint32_t little_endian(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

uLong crc_start() {
  return crc32(0L, Z_NULL, 0);
}

uLong crc_add(uLong crc, const unsigned char* bytes, std::size_t count) {
  return crc32(crc, bytes, static_cast<uInt>(count));
}

// The file as a stream of bytes; every byte read from the file goes into the CRC-32 of the
// whole file.
struct Stream {
  sys::File file = sys::no_file;
  std::size_t begin = 0;  // read_block[begin, end) is read and not yet used
  std::size_t end = 0;
  std::uint64_t offset = 0;  // of read_block[begin] in the file
  uLong crc = crc_start();
  bool read_failed = false;
};

// Leaves at least one unused byte in the buffer; false at the end of the file or on a read
// error.
bool fill(Stream& s) {
  if (s.begin < s.end) return true;
  const std::int64_t count =
      sys::read_file(s.file, read_block, static_cast<std::int64_t>(read_block_size));
  if (count < 0) s.read_failed = true;
  if (count <= 0) return false;
  s.begin = 0;
  s.end = static_cast<std::size_t>(count);
  s.crc = crc_add(s.crc, read_block, s.end);
  return true;
}

void use(Stream& s, std::size_t count) {
  s.begin += count;
  s.offset += count;
}

bool at_end(Stream& s) {
  return !fill(s) && !s.read_failed;
}

// Hands the next `count` bytes to `take_piece`, a piece at a time; false when the file
// ends first.
template <typename TakePiece>
bool pass(Stream& s, std::uint64_t count, TakePiece take_piece) {
  while (count > 0) {
    if (!fill(s)) return false;
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(count, s.end - s.begin));
    take_piece(read_block + s.begin, piece);
    use(s, piece);
    count -= piece;
  }
  return true;
}

bool skip(Stream& s, std::uint64_t count) {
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
  word = little_endian(bytes, 4);
  return true;
}

// The CRC-32 of the next `count` bytes, which are a name.
bool take_name(Stream& s, std::uint16_t count, std::uint32_t& name_crc) {
  uLong crc = crc_start();
  const bool whole = pass(s, count, [&crc](const unsigned char* bytes, std::size_t piece) {
    crc = crc_add(crc, bytes, piece);
  });
  name_crc = static_cast<std::uint32_t>(crc);
  return whole;
}

// A member as its local header and its data showed it.
struct Entry {
  std::uint64_t offset = 0;  // of the local header
  std::uint32_t crc = 0;
  std::uint32_t compressed = 0;
  std::uint32_t size = 0;
  std::uint32_t name_crc = 0;
  std::uint16_t name_length = 0;
  std::uint16_t method = 0;
  bool listed = false;  // by the central directory
};

// What a member's data turned out to hold.
struct Unpacked {
  uLong crc = crc_start();
  std::uint64_t compressed = 0;
  std::uint64_t size = 0;
};

bool read_stored(Stream& s, std::uint32_t count, Unpacked& data) {
  data.compressed = data.size = count;
  return pass(s, count, [&data](const unsigned char* bytes, std::size_t piece) {
    data.crc = crc_add(data.crc, bytes, piece);
  });
}

// One raw deflate state for the run, reset for each member.
z_stream* fresh_inflater() {
  static z_stream inflater{};
  static const bool ready = inflateInit2(&inflater, -MAX_WBITS) == Z_OK;
  if (!ready || inflateReset(&inflater) != Z_OK) return nullptr;
  return &inflater;
}

// Inflates what the buffer holds now, at most `offered` bytes of it, into inflate_block
// over and over. Never more than `size_limit` bytes plus one come out, so a member that
// unpacks to more than it may is stopped as soon as it passes its limit.
int inflate_offered(z_stream& inflater, Stream& s, std::size_t offered, std::uint64_t size_limit,
                    Unpacked& data) {
  inflater.next_in = read_block + s.begin;
  inflater.avail_in = static_cast<uInt>(offered);
  int status = Z_OK;
  do {
    const auto room =
        static_cast<uInt>(std::min<std::uint64_t>(inflate_block_size, size_limit - data.size + 1));
    inflater.next_out = inflate_block;
    inflater.avail_out = room;
    status = inflate(&inflater, Z_NO_FLUSH);
    const std::size_t produced = room - inflater.avail_out;
    data.crc = crc_add(data.crc, inflate_block, produced);
    data.size += produced;
    if (data.size > size_limit) return Z_DATA_ERROR;
  } while (status == Z_OK && (inflater.avail_in > 0 || inflater.avail_out == 0));
  const std::size_t consumed = offered - inflater.avail_in;
  use(s, consumed);
  data.compressed += consumed;
  return status;
}

// A deflate stream of at most `compressed_limit` bytes that unpacks to at most
// `size_limit` bytes; it ends where the stream says it ends.
bool read_deflated(Stream& s, std::uint64_t compressed_limit, std::uint64_t size_limit,
                   Unpacked& data) {
  z_stream* inflater = fresh_inflater();
  if (inflater == nullptr) return false;
  for (;;) {
    if (data.compressed == compressed_limit || !fill(s)) return false;
    const auto offered = static_cast<std::size_t>(
        std::min<std::uint64_t>(s.end - s.begin, compressed_limit - data.compressed));
    const int status = inflate_offered(*inflater, s, offered, size_limit, data);
    if (status == Z_STREAM_END) return true;
    if (status != Z_OK && status != Z_BUF_ERROR) return false;
  }
}

// The CRC-32 and sizes after a member's data, with or without their signature.
bool read_descriptor(Stream& s, std::uint32_t& crc, std::uint32_t& compressed,
                     std::uint32_t& size) {
  if (!take_word(s, crc)) return false;
  if (crc == descriptor_signature && !take_word(s, crc)) return false;
  return take_word(s, compressed) && take_word(s, size);
}

// A local entry after its signature: header, name, extra field, data and, when the flags
// say so, the data descriptor. Its data must unpack to what its header (or descriptor)
// gives. Stored data with a descriptor has no end that could be found without the central
// directory, and encrypted data cannot be checked: both are refused.
bool read_member(Stream& s, Entry& entry) {
  unsigned char header[26];
  if (!take(s, header, sizeof header)) return false;
  const auto flags = static_cast<std::uint16_t>(little_endian(header + 2, 2));
  entry.method = static_cast<std::uint16_t>(little_endian(header + 4, 2));
  std::uint32_t crc = little_endian(header + 10, 4);
  std::uint32_t compressed = little_endian(header + 14, 4);
  std::uint32_t size = little_endian(header + 18, 4);
  entry.name_length = static_cast<std::uint16_t>(little_endian(header + 22, 2));
  if (!take_name(s, entry.name_length, entry.name_crc) || !skip(s, little_endian(header + 24, 2)))
    return false;
  if ((flags & encrypted_flag) != 0) return false;
  const bool described_after = (flags & descriptor_flag) != 0;
  Unpacked data;
  bool unpacked = false;
  if (entry.method == stored && !described_after)
    unpacked = read_stored(s, compressed, data);
  else if (entry.method == deflated && !described_after)
    unpacked = read_deflated(s, compressed, size, data);
  else if (entry.method == deflated)
    unpacked = read_deflated(s, max_member_size, max_member_size, data) &&
               read_descriptor(s, crc, compressed, size);
  entry.crc = crc;
  entry.compressed = compressed;
  entry.size = size;
  return unpacked && data.crc == crc && data.compressed == compressed && data.size == size;
}

// A central directory entry after its signature: it names a local entry that no entry
// before it named, and agrees with what that entry's header and data showed.
bool read_directory_entry(Stream& s, std::vector<Entry>& entries) {
  unsigned char header[42];
  if (!take(s, header, sizeof header)) return false;
  const auto name_length = static_cast<std::uint16_t>(little_endian(header + 24, 2));
  std::uint32_t name_crc = 0;
  if (!take_name(s, name_length, name_crc) ||
      !skip(s, std::uint64_t{little_endian(header + 26, 2)} + little_endian(header + 28, 2)))
    return false;
  const std::uint64_t offset = little_endian(header + 38, 4);
  auto entry = std::lower_bound(entries.begin(), entries.end(), offset,
                                [](const Entry& e, std::uint64_t at) { return e.offset < at; });
  if (entry == entries.end() || entry->offset != offset || entry->listed) return false;
  entry->listed = true;
  return little_endian(header + 30, 2) == 0 && little_endian(header + 6, 2) == entry->method &&
         little_endian(header + 12, 4) == entry->crc &&
         little_endian(header + 16, 4) == entry->compressed &&
         little_endian(header + 20, 4) == entry->size && name_length == entry->name_length &&
         name_crc == entry->name_crc;
}

// The end record after its signature: one disk, the directory where it began and as long
// as it was, listing every entry, and the comment ending where the file ends.
bool read_end_record(Stream& s, std::uint64_t directory_offset, std::size_t entries) {
  const std::uint64_t record_offset = s.offset - 4;
  unsigned char record[18];
  if (!take(s, record, sizeof record)) return false;
  return little_endian(record, 2) == 0 && little_endian(record + 2, 2) == 0 &&
         little_endian(record + 4, 2) == entries && little_endian(record + 6, 2) == entries &&
         little_endian(record + 8, 4) == record_offset - directory_offset &&
         little_endian(record + 12, 4) == directory_offset &&
         skip(s, little_endian(record + 16, 2)) && at_end(s);
}

bool read_archive(Stream& s) {
  std::vector<Entry> entries;
  std::uint32_t signature = 0;
  for (;;) {
    const std::uint64_t offset = s.offset;
    if (!take_word(s, signature)) return false;
    if (signature != local_signature) break;
    if (entries.size() == max_entries) return false;
    Entry& entry = entries.emplace_back();
    entry.offset = offset;
    if (!read_member(s, entry)) return false;
  }
  const std::uint64_t directory_offset = s.offset - 4;
  std::size_t listed = 0;
  for (; signature == directory_signature; ++listed)
    if (!read_directory_entry(s, entries) || !take_word(s, signature)) return false;
  return signature == end_signature && listed == entries.size() &&
         read_end_record(s, directory_offset, listed);
}

}  // namespace

ArchiveCheck check_archive(const std::string& path) {
  Stream s;
  s.file = sys::open_file(path);
  if (s.file == sys::no_file) return {};
  ArchiveCheck check;
  check.complete = read_archive(s);
  check.crc = static_cast<std::uint32_t>(s.crc);
  sys::close_file(s.file);
  return check;
}

bool archive_is_sound(const std::string& path, const std::string& checksum) {
  const ArchiveCheck check = check_archive(path);
  std::uint32_t expected = 0;
  return check.complete && (!parse_checksum(checksum, expected) || check.crc == expected);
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
