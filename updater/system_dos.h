// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the DOS platform files share among themselves, beneath system.h.

#include "../dos/psp.h"

namespace dos_system {

// The segment that DS, ES and SS name: the program's data, heap and stack.
inline unsigned short data_segment() {
  unsigned short segment;
  asm("movw %%ds, %0" : "=r"(segment));
  return segment;
}

// The offset of the zero after the environment block's last string.
inline unsigned short end_of_environment_strings(unsigned short segment) {
  unsigned short at = 0;
  while (at < dos::environment_limit && dos::far_byte(segment, at) != 0)
    at = static_cast<unsigned short>(dos::end_of_string(segment, at) + 1);
  return at;
}

// Makes the heap of the space between the zeroed data and the stack; before any allocation.
void start_heap();
// Gives back the memory that reads ahead of a file, as Wget is to have it.
void give_back_read_ahead();
// Gives up what the run holds that DOS does not give back by itself (the lock files).
void before_exit();

}  // namespace dos_system
