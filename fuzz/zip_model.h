// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Zip archives made from given bytes, the CRC-32 worked out bit by bit, and what any archive
// that the check accepts must show, for the fuzz targets. Deflated members are made of
// deflate's stored blocks, so that the model needs no compressor.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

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

inline std::uint32_t get_little_endian(const std::string& in, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (auto n = static_cast<std::size_t>(bytes); n-- > 0;)
    value = value << 8 | static_cast<unsigned char>(in[at + n]);
  return value;
}

// A deflate stream of stored blocks, each at most 65535 bytes, the last one final.
inline std::string model_deflate(const std::string& content) {
  std::string out;
  std::size_t at = 0;
  do {
    const std::size_t length = std::min<std::size_t>(content.size() - at, 0xFFFF);
    out += static_cast<char>(at + length == content.size() ? 1 : 0);
    put_little_endian(out, static_cast<std::uint32_t>(length), 2);
    put_little_endian(out, static_cast<std::uint32_t>(~length & 0xFFFF), 2);
    out += content.substr(at, length);
    at += length;
  } while (at < content.size());
  return out;
}

struct ModelMember {
  std::string name;
  std::string content;
  bool deflated = false;
  bool descriptor = false;  // CRC-32 and sizes after the data (deflated members only)
};

struct ModelZip {
  std::string bytes;
  std::vector<std::size_t> data_start, data_end;  // of each member's data
  std::size_t directory = 0;
};

inline ModelZip model_zip(const std::vector<ModelMember>& members) {
  ModelZip zip;
  std::string directory;
  for (const ModelMember& m : members) {
    const std::string data = m.deflated ? model_deflate(m.content) : m.content;
    const std::uint32_t crc = model_crc(m.content), offset = std::uint32_t(zip.bytes.size());
    const auto packed = std::uint32_t(data.size()), size = std::uint32_t(m.content.size());
    auto header = [&](std::string& out, bool local) {
      put_little_endian(out, 20, 2), put_little_endian(out, m.descriptor ? 8 : 0, 2);
      put_little_endian(out, m.deflated ? 8 : 0, 2), put_little_endian(out, 0, 4);
      const bool zeros = local && m.descriptor;
      put_little_endian(out, zeros ? 0 : crc, 4), put_little_endian(out, zeros ? 0 : packed, 4);
      put_little_endian(out, zeros ? 0 : size, 4);
      put_little_endian(out, std::uint32_t(m.name.size()), 2), put_little_endian(out, 0, 2);
    };
    zip.bytes += "PK\x03\x04";
    header(zip.bytes, true);
    zip.bytes += m.name;
    zip.data_start.push_back(zip.bytes.size());
    zip.bytes += data;
    zip.data_end.push_back(zip.bytes.size());
    if (m.descriptor) {
      zip.bytes += "PK\x07\x08";
      put_little_endian(zip.bytes, crc, 4), put_little_endian(zip.bytes, packed, 4);
      put_little_endian(zip.bytes, size, 4);
    }
    directory += "PK\x01\x02";
    put_little_endian(directory, 20, 2);
    header(directory, false);
    put_little_endian(directory, 0, 2), put_little_endian(directory, 0, 2);
    put_little_endian(directory, 0, 2), put_little_endian(directory, 0, 4);
    put_little_endian(directory, offset, 4);
    directory += m.name;
  }
  zip.directory = zip.bytes.size();
  zip.bytes += directory + std::string("PK\x05\x06", 4);
  put_little_endian(zip.bytes, 0, 4);
  put_little_endian(zip.bytes, std::uint32_t(members.size()), 2);
  put_little_endian(zip.bytes, std::uint32_t(members.size()), 2);
  put_little_endian(zip.bytes, std::uint32_t(directory.size()), 4);
  put_little_endian(zip.bytes, std::uint32_t(zip.directory), 4);
  put_little_endian(zip.bytes, 0, 2);
  return zip;
}

// A zip archive holding `content` stored, under the name "x".
inline std::string stored_zip(const std::string& content) {
  return model_zip({{"x", content}}).bytes;
}

// Seen from some end record whose comment reaches the end of the file: its central
// directory lies right before it and holds as many entries as it counts, each naming a local
// header, before the directory, that starts with its signature and carries the same name.
// Every archive the check accepts shows this.
inline bool model_holds_together(const std::string& f) {
  for (std::size_t at = 0; at + 22 <= f.size(); ++at) {
    if (f.compare(at, 4, "PK\x05\x06") != 0 ||
        at + 22 + get_little_endian(f, at + 20, 2) != f.size())
      continue;
    const std::size_t directory = get_little_endian(f, at + 16, 4);
    if (directory + get_little_endian(f, at + 12, 4) != at) continue;
    std::size_t entry = directory, count = get_little_endian(f, at + 10, 2), n = 0;
    for (; n < count && entry + 46 <= at && f.compare(entry, 4, "PK\x01\x02") == 0; ++n) {
      const std::size_t name = get_little_endian(f, entry + 28, 2);
      const std::size_t local = get_little_endian(f, entry + 42, 4);
      if (entry + 46 + name > at || local + 30 + name > directory ||
          f.compare(local, 4, "PK\x03\x04") != 0 || get_little_endian(f, local + 26, 2) != name ||
          f.compare(local + 30, name, f, entry + 46, name) != 0)
        break;
      entry +=
          46 + name + get_little_endian(f, entry + 30, 2) + get_little_endian(f, entry + 32, 2);
    }
    if (n == count && entry == at) return true;
  }
  return false;
}
