// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The entry of VORKAP: the usage screen, the start-up checks, the three stages in turn, and
// the exit status their outcomes give.

// Has running out of memory, and an exception that nothing catches, each end the run as a
// fatal error does: in one line, with the fatal status.
void set_fatal_handlers();
[[noreturn]] void vorkap_main();
