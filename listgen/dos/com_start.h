// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The start-up of the DOS suite's small .COM tools: DOS enters at offset 100h with every
// segment register set to the program's segment; the zeroed data is cleared here, since
// the image does not hold it, and then com_main runs. Included by one file of each tool.
// SP starts near the top of the segment even where DOS gave the program a smaller block (a
// parent that leaves little memory free), so there the stack is moved to the block's end,
// as TANDEL's start-up does: the tools need far less than their segment. A block too small
// for the zeroed data and a little stack ends the program at once with status 1, before it
// writes beyond the block.

extern "C" {
extern unsigned char dos_psp[256];
extern unsigned char dos_bss_start[];
extern unsigned char dos_bss_end[];
[[noreturn]] void com_main();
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
    cmpl $dos_bss_end+512, %esp
    jae 2f
    movw $0x4C01, %ax
    int $0x21
2:
    movw $dos_bss_start, %di
    movw $dos_bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    calll com_main
    .text
)");

namespace dos {

[[noreturn]] inline void exit_with(unsigned char status) {
  asm volatile("int $0x21" : : "a"(static_cast<unsigned short>(0x4C00 | status)));
  __builtin_unreachable();
}

}  // namespace dos
