// SPDX-License-Identifier: GPL-2.0-or-later
// READIDX.COM, the emulated floor of bench/dosbox: the least that reading the indexes costs
// a DOS program. It reads FOLDER\1.LST, FOLDER\2.LST, ... until one does not open, each once
// through INT 21h in reads of 56 KiB, and does nothing else with the bytes. A .COM holds
// its code, data and stack in one 64 KiB segment; 56 KiB is the largest round read that
// leaves them room. The buffer lies past the zeroed data, so that nothing clears it first.
//
//   READIDX FOLDER
//
// Status 0 when at least one file was read whole, 1 otherwise.

#include "com_start.h"
#include "int21.h"

namespace {

using dos::call_dos;
using dos::offset_of;
using dos::Registers;

constexpr unsigned short read_size = 0xE000;
constexpr unsigned short stack_room = 0x400;
char path[144];

// Reads the open file to its end; false on a read error.
bool read_through(unsigned short handle) {
  for (;;) {
    Registers r{0x3F00, handle, read_size, offset_of(dos_bss_end)};
    if (!call_dos(r)) return false;
    if (r.ax == 0) return true;
  }
}

// "FOLDER\N.LST" into `path` from the folder's `length` bytes; false when it does not fit.
bool name_file(const unsigned char* folder, unsigned length, unsigned number) {
  char digits[6];
  unsigned count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  if (length + count + 6 > sizeof path) return false;
  unsigned at = 0;
  for (unsigned i = 0; i < length; ++i) path[at++] = static_cast<char>(folder[i]);
  path[at++] = '\\';
  while (count != 0) path[at++] = digits[--count];
  for (const char* p = ".LST"; *p != 0; ++p) path[at++] = *p;
  path[at] = 0;
  return true;
}

}  // namespace

extern "C" [[noreturn]] void dos_too_little_memory() {
  dos::exit_with(1);
}

extern "C" [[noreturn]] void dos_start() {
  unsigned short stack;
  asm("movw %%sp, %0" : "=r"(stack));
  if (stack - offset_of(dos_bss_end) < read_size + stack_room) dos::exit_with(1);
  const unsigned char* tail = dos_psp + 0x81;
  unsigned length = dos_psp[0x80];
  while (length != 0 && (*tail == ' ' || *tail == '\t')) ++tail, --length;
  while (length != 0 && (tail[length - 1] == ' ' || tail[length - 1] == '\r')) --length;
  unsigned read = 0;
  for (unsigned number = 1; name_file(tail, length, number); ++number) {
    Registers open{0x3D00, 0, 0, offset_of(path)};
    if (!call_dos(open)) break;
    const bool whole = read_through(open.ax);
    Registers close{0x3E00, open.ax, 0, 0};
    call_dos(close);
    if (!whole) break;
    ++read;
  }
  dos::exit_with(read == 0 ? 1 : 0);
}
