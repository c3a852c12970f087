// SPDX-License-Identifier: GPL-2.0-or-later
// The archive check's inflation and CRC-32 of the project's own, for the DOS build, which
// has no zlib: raw deflate as the format defines it (stored, fixed and dynamic Huffman
// blocks), judging every stream as zlib does, so that both builds refuse the same archives.
//
// Freestanding (g++ -m16 -ffreestanding -fno-exceptions): no library, no exceptions, no
// allocation. Memory: the 32 KiB of history of inflate_history.h (on DOS outside the data
// segment), the caller's output block of inflate_output_size bytes, which each piece of output
// is copied to as it is handed on, about 1.6 KB of tables in the one static state, and under
// 200 bytes of stack. Symbols are decoded a bit at a time over the
// canonical code's counts, which needs no lookup tables: slower than zlib, small instead.
#include "inflate.h"

// The platform's: the DOS layer's dos/inflate_history.h in the DOS build, which searches
// that folder first.
#include <inflate_history.h>

// A piece of history at a time, which divides the history's size, so that no piece wraps
// around its end.
const std::size_t inflate_output_size = 1024;

namespace {

constexpr std::size_t history_mask = inflate_history::size - 1;
static_assert((inflate_history::size & history_mask) == 0);

// The CRC-32 four bits at a time: a table of 16 words in place of 256.
constexpr std::uint32_t crc_nibble(std::uint32_t nibble) {
  std::uint32_t crc = nibble;
  for (int bit = 0; bit < 4; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  return crc;
}

constexpr std::uint32_t crc_table[16] = {
    crc_nibble(0),  crc_nibble(1),  crc_nibble(2),  crc_nibble(3), crc_nibble(4),  crc_nibble(5),
    crc_nibble(6),  crc_nibble(7),  crc_nibble(8),  crc_nibble(9), crc_nibble(10), crc_nibble(11),
    crc_nibble(12), crc_nibble(13), crc_nibble(14), crc_nibble(15)};

constexpr int max_bits = 15;        // the longest Huffman code
constexpr int literal_codes = 288;  // 0-255 bytes, 256 end of block, 257-287 lengths
constexpr int distance_codes = 32;  // 30 and 31 are never valid
constexpr int length_codes = 19;    // the code of the code lengths

// A canonical Huffman code: how many codes of each length, and the symbols in code order.
struct Huffman {
  std::uint16_t count[max_bits + 1];
  std::uint16_t symbol[literal_codes];
};

// The length symbols 257-285 and the distance symbols 0-29: the least value and the extra
// bits after the code.
constexpr std::uint16_t length_base[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                           15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                           67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t length_extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t distance_base[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t distance_extra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block gives the code lengths' own code lengths.
constexpr std::uint8_t length_order[length_codes] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                     11, 4,  12, 3, 13, 2, 14, 1, 15};

struct State {
  Inflation* inflation;
  const unsigned char* in;
  std::size_t in_left;
  std::uint32_t bits;  // bits read and not yet used, the next one lowest
  int bit_count;
  std::size_t out_at;       // where the next byte goes in the history
  std::size_t out_waiting;  // bytes before it not yet handed on
  std::uint32_t out_total;  // bytes inflated so far, up to 32 KB: how far back a copy may go
  bool failed;
  Huffman literals;
  Huffman distances;
  std::uint8_t lengths[literal_codes + distance_codes];
};

State state;

bool next_byte(State& s, std::uint32_t& byte) {
  if (s.in_left == 0 && !s.inflation->more_input(s.inflation->context, s.in, s.in_left))
    return false;
  byte = *s.in++;
  --s.in_left;
  return true;
}

// The next `count` bits (at most 16), the first one lowest; sets `failed` when the input
// runs out.
std::uint32_t take_bits(State& s, int count) {
  while (s.bit_count < count) {
    std::uint32_t byte = 0;
    if (!next_byte(s, byte)) {
      s.failed = true;
      return 0;
    }
    s.bits |= byte << s.bit_count;
    s.bit_count += 8;
  }
  const std::uint32_t value = s.bits & ((1u << count) - 1);
  s.bits >>= count;
  s.bit_count -= count;
  return value;
}

bool flush(State& s) {
  if (s.out_waiting == 0) return true;
  const std::size_t count = s.out_waiting;
  s.out_waiting = 0;
  inflate_history::copy_out((s.out_at - count) & history_mask, s.inflation->output, count);
  return s.inflation->take_output(s.inflation->context, s.inflation->output, count);
}

bool put(State& s, unsigned char byte) {
  inflate_history::put(s.out_at, byte);
  s.out_at = (s.out_at + 1) & history_mask;
  if (s.out_total < inflate_history::size) ++s.out_total;
  return ++s.out_waiting < inflate_output_size || flush(s);
}

// A code from code lengths: false when the lengths claim more codes than there is room
// for, or, unless `incomplete_allowed` and there is a single code of one bit, fewer.
// Lengths all zero make a code with no symbols, which any use refuses.
bool build(Huffman& h, const std::uint8_t* lengths, int symbols, bool incomplete_allowed) {
  for (int n = 0; n <= max_bits; ++n) h.count[n] = 0;
  for (int n = 0; n < symbols; ++n) ++h.count[lengths[n]];
  if (h.count[0] == symbols) return true;
  std::int32_t left = 1;
  for (int n = 1; n <= max_bits; ++n) {
    left = left * 2 - h.count[n];
    if (left < 0) return false;
  }
  int longest = max_bits;
  while (h.count[longest] == 0) --longest;
  if (left > 0 && !(incomplete_allowed && longest == 1)) return false;
  std::uint16_t first[max_bits + 1];
  first[1] = 0;
  for (int n = 1; n < max_bits; ++n)
    first[n + 1] = static_cast<std::uint16_t>(first[n] + h.count[n]);
  for (int n = 0; n < symbols; ++n)
    if (lengths[n] != 0) h.symbol[first[lengths[n]]++] = static_cast<std::uint16_t>(n);
  return true;
}

// The next symbol of the code, read a bit at a time, or -1 for bits that are no code.
int decode(State& s, const Huffman& h) {
  int code = 0, first = 0, index = 0;
  for (int length = 1; length <= max_bits; ++length) {
    code |= static_cast<int>(take_bits(s, 1));
    if (s.failed) return -1;
    const int count = h.count[length];
    if (code - first < count) return h.symbol[index + code - first];
    index += count;
    first = (first + count) << 1;
    code <<= 1;
  }
  return -1;
}

bool stored_block(State& s) {
  s.bits = 0;
  s.bit_count = 0;  // to the byte
  const std::uint32_t length = take_bits(s, 16), check = take_bits(s, 16);
  if (s.failed || length != (~check & 0xFFFF)) return false;
  for (std::uint32_t n = 0; n < length; ++n) {
    std::uint32_t byte = 0;
    if (!next_byte(s, byte) || !put(s, static_cast<unsigned char>(byte))) return false;
  }
  return true;
}

// The symbols of one Huffman block up to its end.
bool codes(State& s) {
  for (;;) {
    const int symbol = decode(s, s.literals);
    if (symbol < 0) return false;
    if (symbol < 256) {
      if (!put(s, static_cast<unsigned char>(symbol))) return false;
      continue;
    }
    if (symbol == 256) return true;
    if (symbol > 285) return false;
    const int length_symbol = symbol - 257;
    const std::uint32_t length =
        length_base[length_symbol] + take_bits(s, length_extra[length_symbol]);
    const int distance_symbol = decode(s, s.distances);
    if (distance_symbol < 0 || distance_symbol > 29) return false;
    const std::uint32_t distance =
        distance_base[distance_symbol] + take_bits(s, distance_extra[distance_symbol]);
    if (s.failed || distance > s.out_total) return false;
    for (std::uint32_t n = 0; n < length; ++n) {
      if (!put(s, inflate_history::get((s.out_at - distance) & history_mask))) return false;
    }
  }
}

void fixed_codes(State& s) {
  int n = 0;
  for (; n < 144; ++n) s.lengths[n] = 8;
  for (; n < 256; ++n) s.lengths[n] = 9;
  for (; n < 280; ++n) s.lengths[n] = 7;
  for (; n < literal_codes; ++n) s.lengths[n] = 8;
  build(s.literals, s.lengths, literal_codes, false);
  for (n = 0; n < distance_codes; ++n) s.lengths[n] = 5;
  build(s.distances, s.lengths, distance_codes, false);
}

// A dynamic block's header: the code lengths of its two codes, themselves coded.
bool dynamic_codes(State& s) {
  const int literal_count = static_cast<int>(take_bits(s, 5)) + 257;
  const int distance_count = static_cast<int>(take_bits(s, 5)) + 1;
  const int length_count = static_cast<int>(take_bits(s, 4)) + 4;
  if (s.failed || literal_count > 286 || distance_count > 30) return false;
  for (int n = 0; n < length_codes; ++n)
    s.lengths[length_order[n]] =
        n < length_count ? static_cast<std::uint8_t>(take_bits(s, 3)) : std::uint8_t{0};
  Huffman& length_code = s.distances;  // free until the distances are read
  if (s.failed || !build(length_code, s.lengths, length_codes, false)) return false;
  const int total = literal_count + distance_count;
  for (int n = 0; n < total;) {
    const int symbol = decode(s, length_code);
    if (symbol < 0) return false;
    if (symbol < 16) {
      s.lengths[n++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    std::uint8_t repeated = 0;
    int times = 0;
    if (symbol == 16) {
      if (n == 0) return false;
      repeated = s.lengths[n - 1];
      times = 3 + static_cast<int>(take_bits(s, 2));
    } else if (symbol == 17) {
      times = 3 + static_cast<int>(take_bits(s, 3));
    } else {
      times = 11 + static_cast<int>(take_bits(s, 7));
    }
    if (s.failed || n + times > total) return false;
    while (times-- > 0) s.lengths[n++] = repeated;
  }
  if (s.lengths[256] == 0) return false;  // a block must be able to end
  return build(s.literals, s.lengths, literal_count, true) &&
         build(s.distances, s.lengths + literal_count, distance_count, true);
}

bool blocks(State& s) {
  for (;;) {
    const std::uint32_t last = take_bits(s, 1), type = take_bits(s, 2);
    if (s.failed) return false;
    bool whole = false;
    if (type == 0) {
      whole = stored_block(s);
    } else if (type == 1) {
      fixed_codes(s);
      whole = codes(s);
    } else if (type == 2) {
      whole = dynamic_codes(s) && codes(s);
    }
    if (!whole) return false;
    if (last != 0) return true;
  }
}

}  // namespace

std::uint32_t crc32_add(std::uint32_t crc, const unsigned char* bytes, std::size_t count) {
  crc = ~crc;
  for (std::size_t n = 0; n < count; ++n) {
    crc ^= bytes[n];
    crc = (crc >> 4) ^ crc_table[crc & 15];
    crc = (crc >> 4) ^ crc_table[crc & 15];
  }
  return ~crc;
}

bool inflate_member(Inflation& inflation) {
  State& s = state;
  s.inflation = &inflation;
  s.in = nullptr;
  s.in_left = 0;
  s.bits = 0;
  s.bit_count = 0;
  s.out_at = 0;
  s.out_waiting = 0;
  s.out_total = 0;
  s.failed = false;
  if (!blocks(s) || !flush(s)) return false;
  inflation.unused = s.in_left;
  return true;
}
