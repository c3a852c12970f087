// crc32_of_file without zlib, for builds that have none: the reflected CRC-32 of zip
// (polynomial 0xEDB88320), one table lookup per byte.
#include <array>
#include <vector>

#include "archive.h"
#include "system.h"

namespace {

// Works out once, on the first call, what eight shift steps do to each byte value, then folds a
// file through that table in 64 KB blocks.
std::array<std::uint32_t, 256> make_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

}  // namespace

bool crc32_of_file(const std::string& path, std::uint32_t& crc) {
  static const std::array<std::uint32_t, 256> table = make_table();
  sys::File file = sys::open_file(path);
  if (file == sys::no_file) return false;
  std::vector<unsigned char> block(1 << 16);
  std::uint32_t value = 0xFFFFFFFFu;
  bool ok = true;
  for (;;) {
    std::int64_t n = sys::read_file(file, block.data(), static_cast<std::int64_t>(block.size()));
    // A failed read leaves the loop but still closes the file and sets crc over the bytes read
    // before it, so crc counts only when the result is true.
    if (n < 0) ok = false;
    if (n <= 0) break;
    for (std::int64_t i = 0; i < n; ++i)
      value = table[(value ^ block[static_cast<size_t>(i)]) & 0xFFu] ^ (value >> 8);
  }
  sys::close_file(file);
  crc = value ^ 0xFFFFFFFFu;
  return ok;
}
