// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What both DOS programs read from their program segment prefix: the command tail, split
// into words, and the environment block whose segment the prefix names at 2Ch.

#include "../codepage/ascii.h"

namespace dos {

// The byte at segment:offset, wherever that lies in the first megabyte.
inline unsigned char far_byte(unsigned short segment, unsigned short offset) {
  unsigned char byte;
  asm volatile("movw %1, %%fs\n\tmovb %%fs:(%%bx), %0" : "=q"(byte) : "r"(segment), "b"(offset));
  return byte;
}

// The little-endian word at segment:offset.
inline unsigned short far_word(unsigned short segment, unsigned short offset) {
  return static_cast<unsigned short>(
      far_byte(segment, offset) | far_byte(segment, static_cast<unsigned short>(offset + 1)) << 8);
}

// The segment of the environment block, which the prefix at `psp` names at 2Ch; 0 for none.
inline unsigned short environment_segment_of(unsigned short psp) {
  return far_word(psp, 0x2C);
}

// The environment is searched no further than this offset of its segment.
constexpr unsigned short environment_limit = 0x8000;

inline unsigned short end_of_string(unsigned short segment, unsigned short at) {
  while (at < environment_limit && far_byte(segment, at) != 0) ++at;
  return at;
}

// Finds the variable `name` (in any case) in the environment block at `segment`: true, with
// its value at [from, to) of that segment, when it is set.
inline bool find_environment_value(unsigned short segment, const char* name, unsigned short& from,
                                   unsigned short& to) {
  if (segment == 0) return false;
  unsigned short at = 0;
  while (at < environment_limit && far_byte(segment, at) != 0) {
    unsigned short p = at;
    const char* n = name;
    while (*n != 0 &&
           ascii_upper(far_byte(segment, p)) == ascii_upper(static_cast<unsigned char>(*n))) {
      ++p;
      ++n;
    }
    const bool match = *n == 0 && far_byte(segment, p) == '=';
    const unsigned short end = end_of_string(segment, p);
    if (match) {
      from = static_cast<unsigned short>(p + 1);
      to = end;
      return true;
    }
    at = static_cast<unsigned short>(end + 1);
  }
  return false;
}

inline bool is_blank(unsigned char c) {
  return c == ' ' || c == '\t';
}

// Splits the command tail's `length` bytes (at most 127) into words at blanks, a word's blanks
// kept between double quotes and the quotes removed. Each word goes zero-terminated into
// `out` (130 bytes), its start into `words` (65 places, a null one after the last); the
// number of words.
inline int split_command_tail(const unsigned char* tail, unsigned length, char* out,
                              const char** words) {
  if (length > 127) length = 127;
  int count = 0;
  unsigned i = 0;
  for (;;) {
    while (i < length && is_blank(tail[i])) ++i;
    if (i >= length || tail[i] == '\r') break;
    words[count++] = out;
    bool quoted = false;
    for (; i < length && tail[i] != '\r' && (quoted || !is_blank(tail[i])); ++i) {
      if (tail[i] == '"') {
        quoted = !quoted;
      } else {
        *out++ = static_cast<char>(tail[i]);
      }
    }
    *out++ = 0;
  }
  words[count] = nullptr;
  return count;
}

}  // namespace dos
