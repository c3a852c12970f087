// The archive checks: any bytes are judged without a fault, and only a file whose last
// bytes are an end-of-central-directory record is complete; an archive made of the input
// is complete and its CRC-32 is that of its bytes; the same archive cut short is not; an
// index checksum field is taken exactly when it is 8 hexadecimal digits.
#include <cstring>

#include "archive.h"
#include "fuzz_support.h"
#include "memory_system.h"
#include "zip_model.h"

namespace {

std::uint32_t get(const std::string& in, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (std::size_t n = static_cast<std::size_t>(bytes); n-- > 0;)
    value = value << 8 | static_cast<unsigned char>(in[at + n]);
  return value;
}

// Some end record lies in the file with its comment reaching exactly to the end and its
// central directory before it.
bool has_end_record(const std::string& file) {
  for (std::size_t at = 0; at + 22 <= file.size(); ++at) {
    if (std::memcmp(file.data() + at, "PK\x05\x06", 4) != 0) continue;
    if (at + 22 + get(file, at + 20, 2) != file.size()) continue;
    std::uint64_t size = get(file, at + 12, 4), offset = get(file, at + 16, 4);
    if (size == 0xFFFFFFFF || offset == 0xFFFFFFFF || offset + size <= at) return true;
  }
  return false;
}

bool all_hex(const std::string& s) {
  return s.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

bool judged_complete(const std::string& file) {
  memory_system::files()["a"] = file;
  return is_complete_zip("a");
}

std::uint32_t file_crc(const std::string& file) {
  memory_system::files()["a"] = file;
  std::uint32_t crc = 0;
  MUST(crc32_of_file("a", crc));
  return crc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  memory_system::reset();
  const std::size_t high = input.byte();
  memory_system::set_read_chunk((high << 8 | input.byte()) + 1);
  const std::size_t cut = input.byte() % 22 + 1;
  const std::string bytes = input.rest();

  if (judged_complete(bytes)) MUST(has_end_record(bytes));
  MUST(file_crc(bytes) == model_crc(bytes));

  const std::string zip = stored_zip(bytes);
  MUST(judged_complete(zip));
  MUST(file_crc(zip) == model_crc(zip));
  const std::string short_zip = zip.substr(0, zip.size() - cut);
  if (short_zip.find(std::string("PK\x05\x06", 4)) == std::string::npos)
    MUST(!judged_complete(short_zip));
  MUST(!is_complete_zip("no such file"));

  std::uint32_t crc = 0;
  const std::string field = bytes.substr(0, 8);
  const bool hex = field.size() == 8 && all_hex(field);
  MUST(parse_checksum(field, crc) == hex);
  if (hex) MUST(crc == static_cast<std::uint32_t>(std::stoul(field, nullptr, 16)));
  char written[9];
  std::snprintf(written, sizeof written, "%08x", model_crc(bytes));
  MUST(parse_checksum(written, crc) && crc == model_crc(bytes));
  return 0;
}
