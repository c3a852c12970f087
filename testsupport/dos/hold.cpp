// SPDX-License-Identifier: GPL-2.0-or-later
// HOLD.COM, for VORKAP's DOSBox suite: DOSBox keeps no sharing modes, so this plays SHARE
// for a file that another program holds open with every other access denied.
//
//   HOLD TEXT      stays resident: every extended open (INT 21h 6Ch) of a path that ends
//                  in TEXT (in any case) fails with a sharing violation (error 20h)
//   HOLD           the resident copy goes: the vector is put back and its block freed
//
// It ends with status 1 when there is nothing to take away, or when TEXT is too long.

#include "com_start.h"
#include "int21.h"
#include "psp.h"
#include "vectors.h"

extern "C" {
extern unsigned short hold_old_vector[2];
extern unsigned short hold_length;
extern char hold_signature[4];
extern char hold_text[64];
void hold_hook();
}

// The resident part: the hook and what it compares with, in the image that stays. The path
// is at the caller's DS:SI.
asm(R"(
    .text
hold_hook:
    cmpw $0x6C00, %ax
    jne 9f
    pushw %ax
    pushw %bx
    pushw %cx
    pushw %di
    movw %si, %bx
1:
    cmpb $0, (%bx)
    je 2f
    incw %bx
    jmp 1b
2:
    movw %cs:hold_length, %cx
    movw %bx, %ax
    subw %si, %ax
    cmpw %cx, %ax
    jb 8f
    movw $hold_text, %di
    addw %cx, %di
3:
    jcxz 7f
    decw %bx
    decw %di
    movb (%bx), %al
    cmpb $0x61, %al
    jb 4f
    cmpb $0x7A, %al
    ja 4f
    subb $0x20, %al
4:
    cmpb %cs:(%di), %al
    jne 8f
    decw %cx
    jmp 3b
7:
    popw %di
    popw %cx
    popw %bx
    popw %ax
    movw $0x20, %ax
    pushw %bp
    movw %sp, %bp
    orw $1, 6(%bp)
    popw %bp
    iretw
8:
    popw %di
    popw %cx
    popw %bx
    popw %ax
9:
    ljmpw *%cs:hold_old_vector
hold_old_vector:
    .word 0, 0
hold_length:
    .word 0
hold_signature:
    .ascii "HOLD"
hold_text:
    .space 64
)");

namespace {

using dos::far_byte;
using dos::far_word;
using dos::offset_of;

unsigned short hook_offset() {
  return static_cast<unsigned short>(reinterpret_cast<unsigned long>(&hold_hook));
}

// The resident copy, when INT 21h leads to one: its segment, else 0.
unsigned short resident_segment() {
  const unsigned short offset = far_word(0, 0x84);
  const unsigned short segment = far_word(0, 0x86);
  if (offset != hook_offset()) return 0;
  for (unsigned n = 0; n < sizeof hold_signature; ++n)
    if (far_byte(segment, static_cast<unsigned short>(offset_of(hold_signature) + n)) !=
        static_cast<unsigned char>(hold_signature[n]))
      return 0;
  return segment;
}

}  // namespace

extern "C" [[noreturn]] void dos_too_little_memory() {
  dos::exit_with(1);
}

extern "C" [[noreturn]] void dos_start() {
  unsigned length = dos_psp[0x80];
  unsigned at = 0;
  while (at < length && at < 127 && dos_psp[0x81 + at] == ' ') ++at;
  unsigned end = at;
  while (end < length && end < 127 && dos_psp[0x81 + end] != ' ' && dos_psp[0x81 + end] != '\r')
    ++end;
  if (end == at) {
    const unsigned short resident = resident_segment();
    if (resident == 0) dos::exit_with(1);
    dos::set_interrupt_vector(
        0x21, {far_word(resident, offset_of(hold_old_vector)),
               far_word(resident, static_cast<unsigned short>(offset_of(hold_old_vector) + 2))});
    dos::free_block(resident);
    dos::exit_with(0);
  }
  if (end - at > sizeof hold_text) dos::exit_with(1);
  for (unsigned n = at; n < end; ++n)
    hold_text[n - at] = static_cast<char>(ascii_upper(dos_psp[0x81 + n]));
  hold_length = static_cast<unsigned short>(end - at);
  hold_old_vector[0] = far_word(0, 0x84);
  hold_old_vector[1] = far_word(0, 0x86);
  dos::set_interrupt_vector(0x21, {hook_offset(), dos::code_segment()});
  dos::stay_resident(dos_bss_start);
}
