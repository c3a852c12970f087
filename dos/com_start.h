// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The start-up of every DOS .COM program: TANDEL, the suites' tools and the benchmark's
// floor (READIDX.COM). Included by one file of each, which defines dos_start and
// dos_too_little_memory.
//
// DOS enters a .COM at offset 100h with CS=DS=ES=SS, but says nothing of the upper halves of
// the 32-bit registers that -m16 code addresses with, nor of the memory behind the image. SP
// starts near the top of the segment even where DOS gave the program a smaller block (DOSBox
// does so), so the stack is moved below the end of the block that the prefix names at 2.
// A block too small for the zeroed data and a little stack calls dos_too_little_memory
// instead, before anything is written beyond the block (the suites' tools end with status 1).

#include "int21.h"

extern "C" {
extern unsigned char dos_psp[256];
extern unsigned char dos_bss_start[];
extern unsigned char dos_bss_end[];
[[noreturn]] void dos_start();
[[noreturn]] void dos_too_little_memory();
}

asm(R"(
    .section .start, "ax", @progbits
    .globl _start
_start:
    cld
    movw dos_psp+2, %ax
    movw %cs, %bx
    subw %bx, %ax
    cmpw $0x1000, %ax
    jae 1f
    shlw $4, %ax
    movw %ax, %sp
1:
    movzwl %sp, %esp
    xorl %ebp, %ebp
    cmpl $dos_bss_end+256, %esp
    jb 2f
    movw $dos_bss_start, %di
    movw $dos_bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    calll dos_start
2:
    calll dos_too_little_memory
    .text
)");

namespace dos {

// The program's one segment, which CS names: its prefix, code and data.
inline unsigned short code_segment() {
  unsigned short segment;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
}

[[noreturn]] inline void exit_with(unsigned char status) {
  asm volatile("int $0x21" : : "a"(static_cast<unsigned short>(0x4C00 | status)));
  __builtin_unreachable();
}

// Ends the program and leaves its image resident up to `end` (INT 21h 31h), for a hook or a
// buffer that stays behind: the five standard handles are closed and the environment given
// back first, so that the image is all it keeps.
[[noreturn]] inline void stay_resident(const void* end) {
  for (unsigned short handle = 0; handle < 5; ++handle) {
    Registers close{0x3E00, handle, 0, 0};
    call_dos(close);
  }
  free_block(static_cast<unsigned short>(dos_psp[0x2C] | dos_psp[0x2D] << 8));
  Registers stay{0x3100, 0, 0,
                 static_cast<unsigned short>((reinterpret_cast<unsigned long>(end) + 15) / 16)};
  call_dos(stay);
  exit_with(0);
}

}  // namespace dos
