// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the DOS platform files share among themselves, beneath system.h.

namespace dos_system {

// Makes the heap of the space between the zeroed data and the stack; before any allocation.
void start_heap();
// Gives up what the run holds that DOS does not give back by itself (the lock files).
void before_exit();

}  // namespace dos_system
