// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// TANDEL's start-up: the command line, DOSDIR, the output file, then the scan. Its two
// entries are the calls the platform makes back into the core, the one include of a higher
// layer that tools/check-layers lets the platform files make.

// Each platform's start-up calls it with the argument words (the program's own name not
// counted) and exits with what it returns.
int tandel_main(int argc, const char* const* argv);

// The way out when memory runs out in the platform layer: prints "Ni dovolj spomina",
// keeps the records written so far, and ends with status 1.
[[noreturn]] void tandel_out_of_memory();
