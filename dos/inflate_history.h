// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// VORKAP's inflater's 32 KiB of history on DOS (see updater/inflate_history.h): the 32 KiB
// right after the 64 KiB data segment, which the program's memory block holds from its start
// (exe.ld asks DOS for them, updater/system_dos_start.cpp keeps them), reached through FS.
// With the catalogue in the data segment there is no room for it there.

#include <cstddef>

namespace inflate_history {

inline constexpr std::size_t size = 32768;
// The paragraphs it takes beyond the data segment, as dos/exe.ld counts them.
inline constexpr unsigned short paragraphs = size / 16;

// The segment after the data segment, that DS names.
inline unsigned short segment() {
  unsigned short data;
  asm("movw %%ds, %0" : "=r"(data));
  return static_cast<unsigned short>(data + 0x1000u);
}

inline void put(std::size_t at, unsigned char byte) {
  asm volatile("movw %w[segment], %%fs\n\tmovb %[byte], %%fs:(%[at])"
               :
               : [segment] "r"(segment()), [byte] "q"(byte), [at] "r"(at)
               : "memory");
}

inline unsigned char get(std::size_t at) {
  unsigned char byte;
  asm volatile("movw %w[segment], %%fs\n\tmovb %%fs:(%[at]), %[byte]"
               : [byte] "=q"(byte)
               : [segment] "r"(segment()), [at] "r"(at)
               : "memory");
  return byte;
}

// `count` bytes from `from` on, which do not pass the end, copied to `to` in the data segment.
inline void copy_out(std::size_t from, unsigned char* to, std::size_t count) {
  asm volatile(
      "pushw %%ds\n\t"
      "movw %w[segment], %%ds\n\t"
      "rep movsb\n\t"
      "popw %%ds"
      : "+S"(from), "+D"(to), "+c"(count)
      : [segment] "a"(segment())
      : "memory");
}

}  // namespace inflate_history
