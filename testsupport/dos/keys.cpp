// SPDX-License-Identifier: GPL-2.0-or-later
// KEYS.COM, for the DOS suites: DOSBox cannot be given keystrokes, so this puts its command
// tail into the BIOS keyboard buffer, as if typed, for the next program to read.
//
//   KEYS text      each byte of text is a key, "~" the Enter key and "^" Ctrl-Z (a batch
//                  file cannot hold a Ctrl-Z); "*N" after a key makes N of that key in all
//   KEYS           takes a resident copy of KEYS away again (below)
//
// The BIOS's buffer holds 15 keys. With more, KEYS stays resident with the rest in a queue and
// a hook of INT 16h, the BIOS's keyboard service, through which DOS reads the console (DOSBox's
// and FreeDOS's alike): at every call the hook first moves queued keys into the BIOS's buffer
// while it has room. (A buffer of KEYS's own named in the BIOS data area would have to lie
// within 64 KiB of segment 40h, below where FreeDOS loads programs.) KEYS alone puts the
// vector back and frees the resident copy. It ends with status 1 when the keys do not fit,
// or when there is nothing to take away.

#include "com_start.h"
#include "int21.h"
#include "psp.h"
#include "vectors.h"

extern "C" {
extern unsigned short keys_old_vector[2];
extern unsigned short keys_next;
extern unsigned short keys_end;
extern char keys_signature[4];
void keys_hook();
}

// The resident part: the hook and the queue's bounds (offsets of the keys array, which stays
// resident with the image's data).
asm(R"(
    .text
keys_hook:
    pushw %ax
    pushw %bx
    pushw %cx
1:
    movw %cs:keys_next, %bx
    cmpw %cs:keys_end, %bx
    jae 2f
    movw %cs:(%bx), %cx
    movb $0x05, %ah
    pushfw
    lcallw *%cs:keys_old_vector
    testb %al, %al
    jnz 2f
    addw $2, %cs:keys_next
    jmp 1b
2:
    popw %cx
    popw %bx
    popw %ax
    ljmpw *%cs:keys_old_vector
keys_old_vector:
    .word 0, 0
keys_next:
    .word 0
keys_end:
    .word 0
keys_signature:
    .ascii "KEYS"
)");

namespace {

using dos::far_byte;
using dos::far_word;
using dos::offset_of;

constexpr unsigned char enter_key = '~';
constexpr unsigned short enter_scan_code = 0x1C0D;
constexpr unsigned char end_key = '^';
constexpr unsigned short control_z_scan_code = 0x2C1A;
constexpr unsigned char repeat_key = '*';
constexpr unsigned short vector_offset = 0x16 * 4;

unsigned short keys[1200];
unsigned key_count;

unsigned short key_of(unsigned char c) {
  return c == enter_key ? enter_scan_code : c == end_key ? control_z_scan_code : c;
}

// INT 16h 05h: stores the key (scan code and character); false when the buffer is full.
bool store_key(unsigned short key) {
  unsigned short ax = 0x0500;
  asm volatile("int $0x16" : "+a"(ax) : "c"(key) : "cc", "memory");
  return (ax & 0xFF) == 0;
}

unsigned short hook_offset() {
  return static_cast<unsigned short>(reinterpret_cast<unsigned long>(&keys_hook));
}

// The resident copy, when INT 16h leads to one: its segment, else 0.
unsigned short resident_segment() {
  const unsigned short offset = far_word(0, vector_offset);
  const unsigned short segment = far_word(0, vector_offset + 2);
  if (offset != hook_offset()) return 0;
  for (unsigned n = 0; n < sizeof keys_signature; ++n)
    if (far_byte(segment, static_cast<unsigned short>(offset_of(keys_signature) + n)) !=
        static_cast<unsigned char>(keys_signature[n]))
      return 0;
  return segment;
}

[[noreturn]] void take_resident_copy_away() {
  const unsigned short resident = resident_segment();
  if (resident == 0) dos::exit_with(1);
  dos::set_interrupt_vector(
      0x16, {far_word(resident, offset_of(keys_old_vector)),
             far_word(resident, static_cast<unsigned short>(offset_of(keys_old_vector) + 2))});
  dos::free_block(resident);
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
  if (key_count == 0) take_resident_copy_away();
  unsigned stored = 0;
  while (stored < key_count && store_key(keys[stored])) ++stored;
  if (stored == key_count) dos::exit_with(0);
  // A second queue would not be reached: the first copy's hook runs first.
  if (resident_segment() != 0) dos::exit_with(1);
  keys_next = offset_of(&keys[stored]);
  keys_end = offset_of(&keys[key_count]);
  keys_old_vector[0] = far_word(0, vector_offset);
  keys_old_vector[1] = far_word(0, vector_offset + 2);
  dos::set_interrupt_vector(0x16, {hook_offset(), dos::code_segment()});
  // Resident: the image and its data, the queue among them; nothing else is kept open.
  dos::stay_resident(dos_bss_end);
}
