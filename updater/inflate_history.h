// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Where the own inflater (inflate_own.cpp) keeps the last 32 KiB of its output, which deflate
// may copy from: an array of its own on every platform but DOS, whose build finds the DOS
// layer's dos/inflate_history.h first, as its data segment has no 32 KiB to spare.

#include <cstddef>
#include <cstring>

namespace inflate_history {

inline constexpr std::size_t size = 32768;

inline unsigned char bytes[size];

inline void put(std::size_t at, unsigned char byte) {
  bytes[at] = byte;
}

inline unsigned char get(std::size_t at) {
  return bytes[at];
}

// `count` bytes from `from` on, which do not pass the end, copied to `to`.
inline void copy_out(std::size_t from, unsigned char* to, std::size_t count) {
  std::memcpy(to, bytes + from, count);
}

}  // namespace inflate_history
