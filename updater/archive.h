// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Checks on a downloaded package archive before it may take the place of an earlier one.

#include <cstdint>
#include <string>

// What one pass over an archive's bytes found: that it is whole, or the first rule it breaks.
enum class ArchiveVerdict : unsigned char {
  // A whole zip archive: local entries from the first byte on, the central directory right
  // after them listing each entry once and matching its local header, the end record right
  // after the directory and its comment reaching exactly to the end of the file; and every
  // member, stored or deflated, unpacking to the size and CRC-32 its headers give.
  complete,
  not_zip,            // no end record ends it, and it does not begin as an archive does
  cut_short,          // it begins as an archive does, but no end record ends it
  bytes_after,        // an end record and its directory, followed by bytes it does not count
  damaged,            // the end record, the directory and the members do not hold together
  member_damaged,     // a member's headers disagree, or its data does not unpack to them
  member_encrypted,   // a member is marked encrypted
  member_unreadable,  // a member is packed in a way no check here can read
  crc_differs,        // complete, but not the CRC-32 the index gives
};

struct ArchiveCheck {
  ArchiveVerdict verdict = ArchiveVerdict::not_zip;
  // The CRC-32 of all the file's bytes; only worked out to the end when complete.
  std::uint32_t crc = 0;
  // With crc_differs: the CRC-32 the index gives.
  std::uint32_t index_crc = 0;
  // With a verdict on one member: its name, as the archive's directory gives it.
  std::string member;

  bool complete() const { return verdict == ArchiveVerdict::complete; }
};

// Reads the end record and the central directory, then the file front to back, in one
// buffer kept for the run; a file that fits the buffer is read once.
ArchiveCheck check_archive(const std::string& path);

// The index's checksum field: exactly 8 hexadecimal digits, or it gives none.
bool parse_checksum(const std::string& field, std::uint32_t& crc);

// The check of a downloaded archive that may take the place of an earlier one: complete,
// and with the CRC-32 the index's checksum field gives, when it gives one (crc_differs).
ArchiveCheck check_downloaded_archive(const std::string& path, const std::string& checksum);
