#pragma once
// A zip archive made from given bytes, and the CRC-32 worked out bit by bit, for the fuzz
// targets that need archives that are known to be sound.

#include <cstdint>
#include <string>

inline std::uint32_t model_crc(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

inline void put_little_endian(std::string& out, std::uint32_t value, int bytes) {
  for (int n = 0; n < bytes; ++n) out += static_cast<char>(value >> (8 * n) & 0xFF);
}

// A zip archive holding `content` stored, under the name "x".
inline std::string stored_zip(const std::string& content) {
  const auto size = static_cast<std::uint32_t>(content.size());
  const std::uint32_t crc = model_crc(content);
  std::string zip = "PK\x03\x04";
  put_little_endian(zip, 10, 2), put_little_endian(zip, 0, 2), put_little_endian(zip, 0, 2),
      put_little_endian(zip, 0, 4), put_little_endian(zip, crc, 4);
  put_little_endian(zip, size, 4), put_little_endian(zip, size, 4), put_little_endian(zip, 1, 2),
      put_little_endian(zip, 0, 2);
  zip += "x" + content;
  const auto directory = static_cast<std::uint32_t>(zip.size());
  zip += "PK\x01\x02";
  put_little_endian(zip, 20, 2), put_little_endian(zip, 10, 2), put_little_endian(zip, 0, 2),
      put_little_endian(zip, 0, 2), put_little_endian(zip, 0, 4);
  put_little_endian(zip, crc, 4), put_little_endian(zip, size, 4), put_little_endian(zip, size, 4),
      put_little_endian(zip, 1, 2), put_little_endian(zip, 0, 2);
  put_little_endian(zip, 0, 2), put_little_endian(zip, 0, 2), put_little_endian(zip, 0, 2),
      put_little_endian(zip, 0, 4), put_little_endian(zip, 0, 4);
  zip += "x";
  const auto directory_size = static_cast<std::uint32_t>(zip.size()) - directory;
  zip += std::string("PK\x05\x06", 4);
  put_little_endian(zip, 0, 2), put_little_endian(zip, 0, 2), put_little_endian(zip, 1, 2),
      put_little_endian(zip, 1, 2);
  put_little_endian(zip, directory_size, 4), put_little_endian(zip, directory, 4),
      put_little_endian(zip, 0, 2);
  return zip;
}
