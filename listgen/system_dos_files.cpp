// SPDX-License-Identifier: GPL-2.0-or-later
// Files and standard error on DOS, through INT 21h.
#include "../dos/int21.h"
#include "system.h"

namespace {

using dos::call_dos;
using dos::offset_of;
using dos::Registers;

// The most bytes one read or write call moves: counts travel in a 16-bit register, and the
// buffers lie in the program's one segment.
constexpr unsigned long largest_transfer = 0x8000;

unsigned short handle_of(sys::File file) {
  return static_cast<unsigned short>(file);
}

unsigned short clamp_count(unsigned long count) {
  return static_cast<unsigned short>(count > largest_transfer ? largest_transfer : count);
}

}  // namespace

namespace sys {

// A sector: the program, its stack and its heap share one 64 KB segment.
const unsigned long read_size = 512;

File create_file(const char* path) {
  Registers r{0x3C00, 0, 0, offset_of(path)};
  if (!call_dos(r)) return no_file;
  return r.ax;
}

long read_file(File file, unsigned long long offset, unsigned char* buffer, unsigned long size) {
  // DOS moves to 32-bit offsets, and a FAT file ends below 4 GB.
  if (offset >> 32 != 0) return 0;
  Registers seek{0x4200, handle_of(file), static_cast<unsigned short>(offset >> 16),
                 static_cast<unsigned short>(offset)};
  call_dos(seek);
  Registers r{0x3F00, handle_of(file), clamp_count(size), offset_of(buffer)};
  if (!call_dos(r)) return -1;
  return r.ax;
}

bool write_file(File file, const unsigned char* bytes, unsigned long count) {
  while (count > 0) {
    Registers r{0x4000, handle_of(file), clamp_count(count), offset_of(bytes)};
    if (!call_dos(r) || r.ax == 0) return false;  // a full disk
    bytes += r.ax;
    count -= r.ax;
  }
  return true;
}

void close_file(File file) {
  Registers r{0x3E00, handle_of(file), 0, 0};
  call_dos(r);
}

void write_standard_output(const unsigned char* bytes, unsigned long count) {
  write_file(1, bytes, count);
}

void write_standard_error(const unsigned char* bytes, unsigned long count) {
  write_file(2, bytes, count);
}

}  // namespace sys
