// SPDX-License-Identifier: GPL-2.0-or-later
// KEYS.COM, for the DOSBox suites: DOSBox cannot be given keystrokes, so this puts its command
// tail into the BIOS keyboard buffer, as if typed, for the next program to read.
//
//   KEYS text      each byte of text is a key, "~" the Enter key and "^" Ctrl-Z (a batch
//                  file cannot hold a Ctrl-Z); the buffer holds 15 keys
//
// It ends with status 1 when the buffer is full before the text is in.

#include "com_start.h"

namespace {

constexpr unsigned char enter_key = '~';
constexpr unsigned short enter_scan_code = 0x1C0D;
constexpr unsigned char end_key = '^';
constexpr unsigned short control_z_scan_code = 0x2C1A;

unsigned short key_of(unsigned char c) {
  return c == enter_key ? enter_scan_code : c == end_key ? control_z_scan_code : c;
}

// INT 16h 05h: stores the key (scan code and character); false when the buffer is full.
bool store_key(unsigned short key) {
  unsigned short ax = 0x0500;
  asm volatile("int $0x16" : "+a"(ax) : "c"(key) : "cc", "memory");
  return (ax & 0xFF) == 0;
}

}  // namespace

extern "C" [[noreturn]] void dos_too_little_memory() {
  dos::exit_with(1);
}

extern "C" [[noreturn]] void dos_start() {
  const unsigned length = dos_psp[0x80];
  // The tail begins with the blank after the program's name.
  for (unsigned i = 1; i < length && i < 127; ++i) {
    const unsigned char c = dos_psp[0x81 + i];
    if (c == '\r') break;
    if (!store_key(key_of(c))) dos::exit_with(1);
  }
  dos::exit_with(0);
}
