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

// A write that falls short on a full disk is no error to DOS, which keeps no code for it.
bool wrote_short = false;

bool write_all(unsigned short handle, const unsigned char* bytes, unsigned long count) {
  while (count > 0) {
    Registers r{0x4000, handle, clamp_count(count), offset_of(bytes)};
    if (!call_dos(r)) return false;
    if (r.ax == 0) {
      wrote_short = true;
      return false;
    }
    bytes += r.ax;
    count -= r.ax;
  }
  return true;
}

// The code of the last INT 21h call that failed (function 59h), which also names the fault
// behind a call that the critical error handler failed.
unsigned short extended_error() {
  unsigned short ax = 0x5900;
  asm volatile(
      "pushw %%ds\n\tpushw %%es\n\tpushl %%ebp\n\tint $0x21\n\tpopl %%ebp\n\tpopw %%es\n\t"
      "popw %%ds"
      : "+a"(ax)
      : "b"(static_cast<unsigned short>(0))
      : "cc", "memory", "ecx", "edx", "esi", "edi");
  return ax;
}

}  // namespace

namespace sys {

// A sector: the program, its stack and its heap share one 64 KB segment.
const unsigned long read_size = 512;

Failure last_failure() {
  if (wrote_short) {
    wrote_short = false;
    return Failure::disk_full;
  }
  switch (extended_error()) {
    case 0x05:  // access denied
    case 0x20:  // sharing violation
    case 0x21:  // lock violation
      return Failure::access_denied;
    case 0x02:  // file not found
    case 0x03:  // path not found
    case 0x0F:  // invalid drive
      return Failure::path_not_found;
    case 0x13:  // write-protected disk
      return Failure::write_protected;
    case 0x27:  // insufficient disk space
      return Failure::disk_full;
    default:
      return Failure::unknown;
  }
}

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
  wrote_short = false;
  return write_all(handle_of(file), bytes, count);
}

void close_file(File file) {
  Registers r{0x3E00, handle_of(file), 0, 0};
  call_dos(r);
}

// Messages leave the reason of the file call they report alone.
void write_standard_output(const unsigned char* bytes, unsigned long count) {
  const bool short_before = wrote_short;
  write_all(1, bytes, count);
  wrote_short = short_before;
}

void write_standard_error(const unsigned char* bytes, unsigned long count) {
  const bool short_before = wrote_short;
  write_all(2, bytes, count);
  wrote_short = short_before;
}

}  // namespace sys
