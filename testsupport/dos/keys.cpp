// SPDX-License-Identifier: GPL-2.0-or-later
// KEYS.COM, for the DOSBox suites: DOSBox cannot be given keystrokes, so this puts its command
// tail into the BIOS keyboard buffer, as if typed, for the next program to read.
//
//   KEYS text      each byte of text is a key, "~" the Enter key and "^" Ctrl-Z (a batch
//                  file cannot hold a Ctrl-Z); "*N" after a key makes N of that key in all
//   KEYS           takes a buffer of KEYS's own away again (below)
//
// The BIOS's buffer holds 15 keys. More stay resident in a buffer of KEYS's own, which the
// BIOS data area's buffer bounds (40:80h, 40:82h) then name, until KEYS alone puts the BIOS's
// own buffer back. It ends with status 1 when the keys do not fit, or when there is nothing
// to take away.

#include "com_start.h"
#include "int21.h"
#include "psp.h"

namespace {

constexpr unsigned char enter_key = '~';
constexpr unsigned short enter_scan_code = 0x1C0D;
constexpr unsigned char end_key = '^';
constexpr unsigned short control_z_scan_code = 0x2C1A;
constexpr unsigned char repeat_key = '*';
// The BIOS's own buffer, as offsets in segment 40h, and where the bounds and ends are kept.
constexpr unsigned short bios_buffer_start = 0x1E;
constexpr unsigned short bios_buffer_end = 0x3E;
constexpr unsigned short buffer_head = 0x1A;
constexpr unsigned short buffer_tail = 0x1C;
constexpr unsigned short buffer_start = 0x80;
constexpr unsigned short buffer_end = 0x82;
constexpr unsigned bios_buffer_keys = 15;

unsigned short keys[1200];
unsigned key_count;
unsigned short own_buffer[sizeof keys / sizeof keys[0] + 1];

unsigned short key_of(unsigned char c) {
  return c == enter_key ? enter_scan_code : c == end_key ? control_z_scan_code : c;
}

// INT 16h 05h: stores the key (scan code and character); false when the buffer is full.
bool store_key(unsigned short key) {
  unsigned short ax = 0x0500;
  asm volatile("int $0x16" : "+a"(ax) : "c"(key) : "cc", "memory");
  return (ax & 0xFF) == 0;
}

void set_bios_word(unsigned short offset, unsigned short value) {
  asm volatile(
      "pushw %%es\n\tmovw $0x40, %%cx\n\tmovw %%cx, %%es\n\tmovw %1, %%es:(%0)\n\tpopw %%es"
      :
      : "D"(offset), "r"(value)
      : "cx", "memory");
}

// The buffer's bounds and ends, with interrupts off so that no key comes in between.
void use_buffer(unsigned short start, unsigned short end) {
  asm volatile("cli");
  set_bios_word(buffer_start, start);
  set_bios_word(buffer_end, end);
  set_bios_word(buffer_head, start);
  set_bios_word(buffer_tail, start);
  asm volatile("sti");
}

unsigned long own_buffer_address() {
  return static_cast<unsigned long>(dos::code_segment()) * 16 + dos::offset_of(own_buffer);
}

// A buffer of an earlier KEYS goes: the BIOS's own is named again, the block freed.
[[noreturn]] void take_own_buffer_away() {
  const unsigned short start = dos::far_word(0x40, buffer_start);
  if (start == bios_buffer_start) dos::exit_with(1);
  const unsigned long address = 0x400ul + start - dos::offset_of(own_buffer);
  use_buffer(bios_buffer_start, bios_buffer_end);
  dos::free_block(static_cast<unsigned short>(address / 16));
  dos::exit_with(0);
}

unsigned decimal(unsigned& at, unsigned length) {
  unsigned value = 0;
  while (at < length && dos_psp[0x81 + at] >= '0' && dos_psp[0x81 + at] <= '9')
    value = value * 10 + static_cast<unsigned>(dos_psp[0x81 + at++] - '0');
  return value;
}

}  // namespace

extern "C" [[noreturn]] void dos_too_little_memory() {
  dos::exit_with(1);
}

extern "C" [[noreturn]] void dos_start() {
  unsigned length = dos_psp[0x80];
  if (length > 127) length = 127;
  // The tail begins with the blank after the program's name.
  for (unsigned at = 1; at < length && dos_psp[0x81 + at] != '\r';) {
    const unsigned char c = dos_psp[0x81 + at++];
    unsigned count = 1;
    if (at < length && dos_psp[0x81 + at] == repeat_key) {
      ++at;
      count = decimal(at, length);
    }
    for (; count > 0; --count) {
      if (key_count == sizeof keys / sizeof keys[0]) dos::exit_with(1);
      keys[key_count++] = key_of(c);
    }
  }
  if (key_count == 0) take_own_buffer_away();
  if (key_count > bios_buffer_keys) {
    // Segment 40h reaches the first 64 KiB above it, where DOS loads KEYS.
    const unsigned long start = own_buffer_address() - 0x400;
    const unsigned long end = start + 2 * (key_count + 1);
    if (end > 0xFFFF) dos::exit_with(1);
    use_buffer(static_cast<unsigned short>(start), static_cast<unsigned short>(end));
  }
  for (unsigned n = 0; n < key_count; ++n)
    if (!store_key(keys[n])) dos::exit_with(1);
  if (key_count <= bios_buffer_keys) dos::exit_with(0);
  // Resident: the image and its data, the buffer among them; nothing else is kept open.
  dos::stay_resident(dos_bss_end);
}
