// SPDX-License-Identifier: GPL-2.0-or-later
// TICKS.COM, bench/dosbox's clock: writes the emulated time to a file, as the BIOS's tick
// count and the timer's count within the tick, in hexadecimal ("TTTTTTTT CCCC").
//
//   TICKS /2     sets the timer to count down by one each of its 1,193,182 steps a second
//                (mode 2), so that its count tells where in the tick it is
//   TICKS FILE   writes the time to FILE
//
// At a fixed cycles setting DOSBox's clock advances by the instructions it runs (and what
// it charges for each read and write), so these times do not move with the host's load.
// Status 0, or 1 when the file cannot be written.

#include "com_start.h"
#include "int21.h"
#include "psp.h"

namespace {

using dos::call_dos;
using dos::offset_of;
using dos::Registers;

char path[128];
char text[14];

void out_byte(unsigned short port, unsigned char value) {
  asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

unsigned char in_byte(unsigned short port) {
  unsigned char value;
  asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

constexpr unsigned short timer_control = 0x43;
constexpr unsigned short timer_0 = 0x40;

unsigned long bios_ticks() {
  return dos::far_word(0x40, 0x6C) | static_cast<unsigned long>(dos::far_word(0x40, 0x6E)) << 16;
}

// The timer's count, latched.
unsigned short timer_count() {
  out_byte(timer_control, 0x00);
  const unsigned char low = in_byte(timer_0);
  return static_cast<unsigned short>(low | in_byte(timer_0) << 8);
}

void hex(char* to, unsigned long value, int digits) {
  for (int n = digits - 1; n >= 0; --n, value >>= 4) to[n] = "0123456789ABCDEF"[value & 15];
}

}  // namespace

extern "C" [[noreturn]] void dos_too_little_memory() {
  dos::exit_with(1);
}

extern "C" [[noreturn]] void dos_start() {
  const unsigned char* tail = dos_psp + 0x81;
  unsigned length = dos_psp[0x80];
  while (length != 0 && (*tail == ' ' || *tail == '\t')) ++tail, --length;
  while (length != 0 && (tail[length - 1] == ' ' || tail[length - 1] == '\r')) --length;
  if (length == 2 && tail[0] == '/' && tail[1] == '2') {
    // Mode 2 over the whole count of 65,536 steps: the tick keeps its length.
    out_byte(timer_control, 0x34);
    out_byte(timer_0, 0);
    out_byte(timer_0, 0);
    dos::exit_with(0);
  }
  // The ticks read on both sides of the count, again when a tick ended between them.
  unsigned long ticks;
  unsigned short count;
  do {
    ticks = bios_ticks();
    count = timer_count();
  } while (ticks != bios_ticks());
  if (length == 0 || length >= sizeof path) dos::exit_with(1);
  for (unsigned i = 0; i < length; ++i) path[i] = static_cast<char>(tail[i]);
  hex(text, ticks, 8);
  text[8] = ' ';
  hex(text + 9, count, 4);
  text[13] = '\n';
  Registers create{0x3C00, 0, 0, offset_of(path)};
  if (!call_dos(create)) dos::exit_with(1);
  Registers write{0x4000, create.ax, sizeof text, offset_of(text)};
  const bool written = call_dos(write) && write.ax == sizeof text;
  Registers close{0x3E00, create.ax, 0, 0};
  call_dos(close);
  dos::exit_with(written ? 0 : 1);
}
