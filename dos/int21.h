// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// INT 21h as the DOS programs and the test tools call it most: `call_dos` passes AX, BX, CX
// and DX and hands back what DOS leaves there, for the functions whose near pointers lie in
// DS (a .COM's one segment; VORKAP's data segment, which ES holds too). The calls that pass
// SI or DI, load DS or ES with another segment, keep the stack across EXEC or never return
// (4Ch) are written out beside the function that makes them.

namespace dos {

struct Registers {
  unsigned short ax, bx, cx, dx;
};

// The parameter block of EXEC (INT 21h 4B00h): the child's environment, command tail and
// two file control blocks.
struct ExecBlock {
  unsigned short environment;  // 0: a copy of the parent's
  unsigned short tail_offset, tail_segment;
  unsigned short fcb1_offset, fcb1_segment;
  unsigned short fcb2_offset, fcb2_segment;
};

// One INT 21h call; true when DOS reports success (carry clear).
inline bool call_dos(Registers& r) {
  bool carry;
  asm volatile("int $0x21"
               : "=@ccc"(carry), "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx)
               :
               : "memory", "esi", "edi");
  return !carry;
}

// Gives a memory block back to DOS (INT 21h 49h); ES is kept.
inline void free_block(unsigned short segment) {
  unsigned short ax = 0x4900;
  asm volatile("pushw %%es\n\tmovw %1, %%es\n\tint $0x21\n\tpopw %%es"
               : "+a"(ax)
               : "r"(segment)
               : "cc", "memory");
}

// A near pointer's offset within the program's one segment.
inline unsigned short offset_of(const void* p) {
  return static_cast<unsigned short>(reinterpret_cast<unsigned long>(p));
}

}  // namespace dos
