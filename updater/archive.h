#pragma once
// Checks on a downloaded package archive before it may take the place of an earlier one.

#include <cstdint>
#include <string>

// True when the file ends in a zip end-of-central-directory record, as a complete archive
// does; a download cut short does not.
bool is_complete_zip(const std::string& path);

// The index's checksum field: exactly 8 hexadecimal digits, or it gives none.
bool parse_checksum(const std::string& field, std::uint32_t& crc);

// A downloaded archive that may take the place of an earlier one: complete, and with the
// CRC-32 the index's checksum field gives, when it gives one.
bool archive_is_sound(const std::string& path, const std::string& checksum);

// The CRC-32 of the file's bytes; false when it cannot be read whole.
bool crc32_of_file(const std::string& path, std::uint32_t& crc);
