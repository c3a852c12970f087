// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the archive check needs of deflate and CRC-32. The Linux and Win32 builds take it
// from zlib (inflate_zlib.cpp); the DOS build, for which there is no zlib, from the
// project's own small inflater (inflate_own.cpp), which builds freestanding with -m16.

#include <cstddef>
#include <cstdint>

// The zip CRC-32 of `count` bytes, carried on from `crc` (0 before the first byte).
std::uint32_t crc32_add(std::uint32_t crc, const unsigned char* bytes, std::size_t count);

// The room an inflater gets from its caller for its output: zlib's writes up to 256 KiB
// there at a time, so that most members inflate in one call and zlib keeps no second copy
// of their bytes in a window of its own; the own one copies each KiB of output there from
// the last 32 KiB it keeps itself (inflate_history.h), as deflate may copy from that far back:
// on DOS outside the data segment, which has no 32 KiB to spare.
extern const std::size_t inflate_output_size;

// One raw deflate stream, a zip member's data, inflated in pieces: the input is handed
// over a piece at a time, and the output handed on a piece at a time, never more than the
// output block at once. Nothing else is kept between pieces, so a member of any size can pass.
struct Inflation {
  void* context = nullptr;
  // The next piece of input, at least one byte; false when there is no more.
  bool (*more_input)(void* context, const unsigned char*& bytes, std::size_t& count) = nullptr;
  // Inflated bytes; false ends the inflation (the member has passed its size).
  bool (*take_output)(void* context, const unsigned char* bytes, std::size_t count) = nullptr;
  unsigned char* output = nullptr;  // inflate_output_size bytes
  // At the end of the stream: how many bytes of the last piece of input follow it.
  std::size_t unused = 0;
};

// True when the stream ends as its last block says and every piece of output was taken;
// false on data that is not deflate, on input that runs out first, or on output refused.
bool inflate_member(Inflation& inflation);
