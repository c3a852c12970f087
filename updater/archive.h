// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Checks on a downloaded package archive before it may take the place of an earlier one.

#include <cstdint>
#include <string>

// What one pass over an archive's bytes found.
struct ArchiveCheck {
  // A whole zip archive: local entries from the first byte on, the central directory right
  // after them listing each entry once and matching its local header, the end record right
  // after the directory and its comment reaching exactly to the end of the file; and every
  // member, stored or deflated, unpacking to the size and CRC-32 its headers give.
  bool complete = false;
  // The CRC-32 of all the file's bytes; only worked out to the end when `complete`.
  std::uint32_t crc = 0;
};

// Reads the end record and the central directory, then the file front to back, in one
// buffer kept for the run; a file that fits the buffer is read once.
ArchiveCheck check_archive(const std::string& path);

// The index's checksum field: exactly 8 hexadecimal digits, or it gives none.
bool parse_checksum(const std::string& field, std::uint32_t& crc);

// A downloaded archive that may take the place of an earlier one: complete, and with the
// CRC-32 the index's checksum field gives, when it gives one.
bool archive_is_sound(const std::string& path, const std::string& checksum);
