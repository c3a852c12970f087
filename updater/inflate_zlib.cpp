// SPDX-License-Identifier: GPL-2.0-or-later
// The archive check's inflation and CRC-32 on zlib.
#include <zlib.h>

#include "inflate.h"

// Inflates a member through one static zlib state, asking more_input for a piece when the last is
// used up and handing each filled part of the window to take_output. As calls share that state,
// one inflation must end before another begins.
std::uint32_t crc32_add(std::uint32_t crc, const unsigned char* bytes, std::size_t count) {
  return static_cast<std::uint32_t>(crc32(crc, bytes, static_cast<uInt>(count)));
}

// zlib copies the last 32 KiB of a call's output into a window of its own when the stream
// goes on after the call; asked to finish at once into a block this size, most members of a
// package end within the one call and none of their bytes is copied, and of a larger member
// at most an eighth. Inflating into 32 KiB at a time, every byte was copied: 4.2% of the
// instructions of a run over archives of 5 to 20 MB (bench/run --callgrind). The block
// stays within a core's second-level cache for the CRC-32 that is taken of it next.
const std::size_t inflate_output_size = std::size_t{256} << 10;

namespace {

// One raw deflate state for the run, reset for each member.
z_stream* fresh_inflater() {
  static z_stream inflater{};
  // Negative window bits make zlib read raw deflate, with no zlib header or trailing checksum.
  static const bool ready = inflateInit2(&inflater, -MAX_WBITS) == Z_OK;
  if (!ready || inflateReset(&inflater) != Z_OK) return nullptr;
  return &inflater;
}

}  // namespace

bool inflate_member(Inflation& inflation) {
  z_stream* inflater = fresh_inflater();
  if (inflater == nullptr) return false;
  inflater->avail_in = 0;
  for (;;) {
    if (inflater->avail_in == 0) {
      const unsigned char* bytes = nullptr;
      std::size_t count = 0;
      if (!inflation.more_input(inflation.context, bytes, count)) return false;
      inflater->next_in = const_cast<Bytef*>(bytes);
      inflater->avail_in = static_cast<uInt>(count);
    }
    inflater->next_out = inflation.output;
    inflater->avail_out = static_cast<uInt>(inflate_output_size);
    // Z_FINISH decodes as Z_NO_FLUSH does; it only tells zlib that the output block may
    // take the whole rest of the stream, and a stream not ended in the call goes on in the
    // next (Z_BUF_ERROR: the input or the block ran out first).
    const int status = inflate(inflater, Z_FINISH);
    const std::size_t produced = inflate_output_size - inflater->avail_out;
    if (produced > 0 && !inflation.take_output(inflation.context, inflation.output, produced))
      return false;
    if (status == Z_STREAM_END) {
      inflation.unused = inflater->avail_in;
      return true;
    }
    if (status != Z_OK && status != Z_BUF_ERROR) return false;
  }
}
