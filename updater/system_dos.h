// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the DOS platform files share among themselves, beneath the system_*.h headers.

#include "../dos/psp.h"
#include "system_files.h"

namespace dos_system {

constexpr unsigned short standard_input = 0;
constexpr unsigned short standard_output = 1;
constexpr unsigned short standard_error = 2;
// IOCTL 4400h: the handle is a device.
constexpr unsigned short is_device = 0x80;

// The most bytes one read or write call moves: counts travel in a 16-bit register.
constexpr sys::FileOffset largest_transfer = 0x8000;

inline unsigned short clamp_count(sys::FileOffset count) {
  return static_cast<unsigned short>(count < 0                  ? 0
                                     : count > largest_transfer ? largest_transfer
                                                                : count);
}

// The device information word of a handle (IOCTL 4400h); false when DOS refuses.
bool device_information(unsigned short handle, unsigned short& information);
// Bytes read from a handle (INT 21h 3Fh), as DOS gives them: -1 on a read error.
sys::FileOffset read_handle(unsigned short handle, unsigned char* buffer, sys::FileOffset size);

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

// How a POSIX shell reports a program that the console interrupt ended: the status the run
// ends with when Ctrl-C or Ctrl-Break ends it.
constexpr int interrupted_status = 130;
// Ctrl-C and Ctrl-Break: the run holds its own handler (INT 23h) and BREAK is on, so that DOS
// looks for them at every call, whatever the moment. The handler ends the run at once with
// interrupted_status, the lock files deleted, as the console interrupt ends it elsewhere;
// between these two calls it waits until the second, which then ends the run.
void defer_interrupt();
void end_if_interrupted();
// Whether a Ctrl-C waits for end_if_interrupted.
bool interrupt_waiting();
// Has DOS look for a Ctrl-C in the keyboard's buffer now (one typed after a child ended).
// While a child runs, the handler of before the run serves it: DOS's own ends the child, and
// says so to 4Dh.
void look_for_interrupt();

}  // namespace dos_system
