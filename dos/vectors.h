// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Interrupt vectors of the DOS programs: read (INT 21h 35h) and set (25h), and the
// critical-error handler (INT 24h) that TANDEL and VORKAP hold for their run.
//
// A critical error is a drive that cannot do what a call asked: a write-protected floppy, a
// drive with no disk. DOS's own handler asks "(A)bort, (I)gnore, (R)etry, (F)ail?" on the
// console and waits for a key, for ever when the program's output goes to files and nobody
// sees the question. The programs' handler answers "fail" at once: the call that met the
// error fails (carry set), and the program says so in its own line, as for any other
// failure. DOS puts back the vectors of INT 22h, 23h and 24h from the program segment prefix
// when a program ends, whatever the program did; the programs put theirs back themselves
// too, so that nothing of theirs is left in the vector table however they end.

namespace dos {

struct Vector {
  unsigned short offset = 0;
  unsigned short segment = 0;
};

inline Vector interrupt_vector(unsigned char number) {
  Vector vector;
  asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %1\n\tpopw %%es"
               : "=b"(vector.offset), "=r"(vector.segment)
               : "a"(static_cast<unsigned short>(0x3500 | number))
               : "cc");
  return vector;
}

inline void set_interrupt_vector(unsigned char number, Vector vector) {
  asm volatile("pushw %%ds\n\tmovw %w[segment], %%ds\n\tint $0x21\n\tpopw %%ds"
               :
               : "a"(static_cast<unsigned short>(0x2500 | number)),
                 "d"(vector.offset), [segment] "r"(vector.segment)
               : "cc", "memory");
}

// The handler itself: AL = 3, "fail". It keeps every other register and needs no segment
// of the program's, so that a child program that inherits it is served alike.
[[gnu::naked]] inline void fail_critical_error() {
  asm("movb $3, %al\n\tiretw");
}

// The vector of a handler in the program's code segment.
inline Vector code_vector(void (*handler)()) {
  Vector vector;
  vector.offset = static_cast<unsigned short>(reinterpret_cast<unsigned long>(handler));
  asm("movw %%cs, %0" : "=r"(vector.segment));
  return vector;
}

constexpr unsigned char critical_error_interrupt = 0x24;

// Takes INT 24h for the run; gives back the vector that was there.
inline Vector hold_critical_errors() {
  const Vector before = interrupt_vector(critical_error_interrupt);
  set_interrupt_vector(critical_error_interrupt, code_vector(fail_critical_error));
  return before;
}

}  // namespace dos
