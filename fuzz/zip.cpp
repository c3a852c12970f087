// SPDX-License-Identifier: GPL-2.0-or-later
// The archive check: any bytes are judged without a fault, and an archive it accepts holds
// together as the model says, with the CRC-32 of all its bytes; archives the model makes of
// the input (stored, deflated, with data descriptors, holding a stored inner zip) are
// accepted, and the same archives cut anywhere, with a byte of member data changed, or with
// a byte after the end, are not; an index checksum field is taken exactly when it is 8
// hexadecimal digits.
#include <algorithm>

#include "archive.h"
#include "fuzz_support.h"
#include "memory_system.h"
#include "zip_model.h"

namespace {

bool all_hex(const std::string& s) {
  return s.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

ArchiveCheck judged(const std::string& file) {
  memory_system::files()["a"] = file;
  return check_archive("a");
}

// Up to four members from the input's parts, each stored or deflated (with a descriptor or
// without) as its selector byte says; a selector of 3 makes the member a stored inner zip.
std::vector<ModelMember> members_of(FuzzInput& input) {
  std::vector<ModelMember> members;
  const unsigned count = input.byte() % 5;
  for (unsigned n = 0; n < count; ++n) {
    const unsigned kind = input.byte() % 4;
    std::string content = input.part('\xff');
    if (kind == 3) content = stored_zip(content);
    members.push_back({"m" + std::to_string(n), content, kind == 1 || kind == 2, kind == 2});
  }
  return members;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  memory_system::reset();
  const std::size_t high = input.byte();
  memory_system::set_read_chunk((high << 8 | input.byte()) + 1);
  const std::size_t cut = input.byte() << 8 | input.byte();
  const std::size_t flip = input.byte() << 8 | input.byte();
  const std::vector<ModelMember> members = members_of(input);
  const std::string bytes = input.rest();

  const ArchiveCheck any = judged(bytes);
  if (any.complete()) MUST(model_holds_together(bytes) && any.crc == model_crc(bytes));

  const ModelZip zip = model_zip(members);
  const ArchiveCheck made = judged(zip.bytes);
  MUST(made.complete() && made.crc == model_crc(zip.bytes));
  MUST(!judged(zip.bytes.substr(0, cut % zip.bytes.size())).complete());
  MUST(!judged(zip.bytes + std::string(1 + flip % 4, '\n')).complete());
  // Cut right after the last member's data, which ends in an inner end record when it is a
  // stored inner zip.
  if (!members.empty()) MUST(!judged(zip.bytes.substr(0, zip.data_end.back())).complete());
  // The lowest bit, as every bit of a stored block's header byte above its first three is
  // padding.
  for (std::size_t n = 0; n < members.size(); ++n) {
    if (zip.data_start[n] == zip.data_end[n]) continue;
    std::string changed = zip.bytes;
    changed[zip.data_start[n] + flip % (zip.data_end[n] - zip.data_start[n])] ^= 1;
    MUST(!judged(changed).complete());
  }
  MUST(!check_archive("no such file").complete());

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
