// SPDX-License-Identifier: GPL-2.0-or-later
#include "zip_archive.h"

#include <zlib.h>

#include <stdexcept>

namespace testsupport {

namespace {

// Builds a zip archive in memory, its numbers little-endian. One pass over the members appends
// each local header and its data to the archive, while the central directory grows in a string of
// its own that is joined on once its offset is known. The offsets noted on the way let a test
// patch fields with set16 and set32, which overwrite in place and so leave the offsets valid.
void put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// Low half first: 0x04034b50 goes out as the bytes 50 4B 03 04.
void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

std::string raw_deflate(const std::string& content) {
  z_stream stream{};
  // Negative window bits give a bare deflate stream, without zlib's header and checksum, as zip
  // members hold it.
  if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // With deflateBound bytes of room, a single deflate call with Z_FINISH can end the stream.
  std::string out(deflateBound(&stream, static_cast<uLong>(content.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  // Released before the status is checked, so that the throw does not leak zlib's state.
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

// The fields from the version needed to the extra field's length, as both headers give them.
void put_common(std::string& out, const ZipMember& member, std::uint32_t crc,
                std::uint32_t compressed, std::uint32_t size) {
  put16(out, 20);
  put16(out, member.descriptor ? 8 : 0);
  put16(out, member.deflated ? 8 : 0);
  // The high half is the date, with years from 1980 in its top 7 bits: 0x5A21 splits into 45, 1
  // and 1. The low half is the time.
  put32(out, 0x5A210000);  // 1 January 2025, midnight
  put32(out, crc);
  put32(out, compressed);
  put32(out, size);
  put16(out, static_cast<std::uint32_t>(member.name.size()));
  put16(out, 0);
}

}  // namespace

std::uint32_t crc32_of(const std::string& bytes) {
  return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0),
                                          reinterpret_cast<const Bytef*>(bytes.data()),
                                          static_cast<uInt>(bytes.size())));
}

ZipArchive zip_archive(const std::vector<ZipMember>& members, const std::string& comment) {
  ZipArchive zip;
  std::string directory;
  for (const ZipMember& member : members) {
    // A packed stream is used whatever `deflated` says, but the method field follows `deflated`,
    // so a test that gives one sets both.
    const std::string data = !member.packed.empty() ? member.packed
                             : member.deflated      ? raw_deflate(member.content)
                                                    : member.content;
    // Taken over the unpacked content, not over the data as stored in the archive.
    const std::uint32_t crc = crc32_of(member.content);
    const auto compressed = static_cast<std::uint32_t>(data.size());
    const auto size = static_cast<std::uint32_t>(member.content.size());
    const auto offset = static_cast<std::uint32_t>(zip.bytes.size());
    zip.local_headers.push_back(offset);
    put32(zip.bytes, 0x04034b50);
    if (member.descriptor)
      put_common(zip.bytes, member, 0, 0, 0);
    else
      put_common(zip.bytes, member, crc, compressed, size);
    zip.bytes += member.name;
    zip.data.push_back(zip.bytes.size());
    zip.bytes += data;
    if (member.descriptor) {
      put32(zip.bytes, 0x08074b50);
      put32(zip.bytes, crc);
      put32(zip.bytes, compressed);
      put32(zip.bytes, size);
    }
    // Counted from the directory's start for now; the loop after the members adds the directory's
    // own offset.
    zip.directory_entries.push_back(directory.size());
    put32(directory, 0x02014b50);
    put16(directory, 0x031E);  // made on Unix
    // The directory gives the real CRC-32 and sizes even when the local header holds zeros.
    put_common(directory, member, crc, compressed, size);
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, 0);  // external attributes
    put32(directory, offset);
    directory += member.name;
  }
  zip.directory = zip.bytes.size();
  for (std::size_t& entry : zip.directory_entries) entry += zip.directory;
  zip.bytes += directory;
  zip.end_record = zip.bytes.size();
  put32(zip.bytes, 0x06054b50);
  put16(zip.bytes, 0);
  put16(zip.bytes, 0);
  // The count goes in twice: the entries on this disk and those in the whole archive, the same for
  // a single disk.
  put16(zip.bytes, static_cast<std::uint32_t>(members.size()));
  put16(zip.bytes, static_cast<std::uint32_t>(members.size()));
  put32(zip.bytes, static_cast<std::uint32_t>(directory.size()));
  put32(zip.bytes, static_cast<std::uint32_t>(zip.directory));
  put16(zip.bytes, static_cast<std::uint32_t>(comment.size()));
  zip.bytes += comment;
  return zip;
}

// The index is not checked: both bytes must already exist in the string.
void set16(std::string& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void set32(std::string& bytes, std::size_t at, std::uint32_t value) {
  set16(bytes, at, value & 0xFFFF);
  set16(bytes, at + 2, value >> 16);
}

}  // namespace testsupport
