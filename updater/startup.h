// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The entry of VORKAP: the usage screen, the start-up checks, the three stages in turn, and
// the exit status their outcomes give.

[[noreturn]] void vorkap_main();
