// crc32_of_file over zlib.
#include <zlib.h>

#include <vector>

#include "archive.h"
#include "system.h"

// Feeds a file in 64 KB blocks to zlib's running CRC. A file that cannot be opened leaves crc as
// it was; a failed read sets it from the bytes so far and returns false.
bool crc32_of_file(const std::string& path, std::uint32_t& crc) {
  sys::File file = sys::open_file(path);
  if (file == sys::no_file) return false;
  std::vector<unsigned char> block(1 << 16);
  uLong value = crc32(0L, Z_NULL, 0);
  bool ok = true;
  for (;;) {
    std::int64_t n = sys::read_file(file, block.data(), static_cast<std::int64_t>(block.size()));
    if (n < 0) ok = false;
    if (n <= 0) break;
    value = crc32(value, block.data(), static_cast<uInt>(n));
  }
  sys::close_file(file);
  crc = static_cast<std::uint32_t>(value);
  return ok;
}
