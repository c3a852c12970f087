#include "archive.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "system.h"

namespace {

constexpr size_t record_size = 22;  // the record without its comment
constexpr size_t max_comment = 0xFFFF;
constexpr unsigned char record_signature[4] = {'P', 'K', 5, 6};

std::uint32_t little_endian(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

// The last bytes of the file (as many as can hold the record and the longest comment),
// and the file's length; false on a read error.
bool read_tail(const std::string& path, std::vector<unsigned char>& tail, std::uint64_t& length) {
  sys::File file = sys::open_file(path);
  if (file == sys::no_file) return false;
  const size_t keep = record_size + max_comment;
  std::vector<unsigned char> block(1 << 16);
  tail.clear();
  length = 0;
  bool ok = true;
  for (;;) {
    std::int64_t n = sys::read_file(file, block.data(), static_cast<std::int64_t>(block.size()));
    if (n < 0) ok = false;
    if (n <= 0) break;
    length += static_cast<std::uint64_t>(n);
    tail.insert(tail.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
    if (tail.size() > 2 * keep)
      tail.erase(tail.begin(), tail.end() - static_cast<std::ptrdiff_t>(keep));
  }
  sys::close_file(file);
  if (tail.size() > keep) tail.erase(tail.begin(), tail.end() - static_cast<std::ptrdiff_t>(keep));
  return ok;
}

}  // namespace

bool is_complete_zip(const std::string& path) {
  std::vector<unsigned char> tail;
  std::uint64_t length = 0;
  if (!read_tail(path, tail, length) || tail.size() < record_size) return false;
  const std::uint64_t tail_start = length - tail.size();
  // The record is the last thing in the file: its comment runs exactly to the end.
  for (size_t at = tail.size() - record_size + 1; at-- > 0;) {
    const unsigned char* record = tail.data() + at;
    if (std::memcmp(record, record_signature, 4) != 0) continue;
    if (at + record_size + little_endian(record + 20, 2) != tail.size()) continue;
    std::uint64_t directory_size = little_endian(record + 12, 4);
    std::uint64_t directory_offset = little_endian(record + 16, 4);
    if (directory_size == 0xFFFFFFFF || directory_offset == 0xFFFFFFFF) return true;  // zip64
    return directory_offset + directory_size <= tail_start + at;
  }
  return false;
}

bool archive_is_sound(const std::string& path, const std::string& checksum) {
  if (!is_complete_zip(path)) return false;
  std::uint32_t expected = 0;
  if (!parse_checksum(checksum, expected)) return true;
  std::uint32_t actual = 0;
  return crc32_of_file(path, actual) && actual == expected;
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
