// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Zip archives made in the test, as zip programs write them, and the offsets of their parts
// so that a test can cut or change them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct ZipMember {
  std::string name;
  std::string content;
  bool deflated = false;  // raw deflate (method 8); otherwise stored
  // The CRC-32 and sizes in a data descriptor after the data (flag bit 3), the local
  // header giving zeros.
  bool descriptor = false;
  // When not empty, the member's deflated data as given (a test's own deflate stream), of
  // which `content` is what it inflates to.
  std::string packed = {};
};

struct ZipArchive {
  std::string bytes;
  std::vector<std::size_t> local_headers;  // offset of each member's local header
  std::vector<std::size_t> data;           // offset of each member's data
  std::size_t directory = 0;               // offset of the central directory
  std::vector<std::size_t> directory_entries;
  std::size_t end_record = 0;
};

// The members' local headers and data in order, the central directory, the end record
// with the comment.
ZipArchive zip_archive(const std::vector<ZipMember>& members, const std::string& comment = "");

// The CRC-32 of the bytes.
std::uint32_t crc32_of(const std::string& bytes);

// Overwrite a little-endian field of 2 or 4 bytes at `at`.
void set16(std::string& bytes, std::size_t at, std::uint32_t value);
void set32(std::string& bytes, std::size_t at, std::uint32_t value);

}  // namespace testsupport
