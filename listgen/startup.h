// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// TANDEL's start-up: the command line, DOSDIR, the output file, then the scan. Its entry,
// tandel_main, is declared in system.h, where each platform's start-up finds it.
