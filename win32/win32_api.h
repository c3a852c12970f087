// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The one way into the Windows API for every Win32 source of the project: the lean
// headers, and no min/max macros to trample on the standard library.

// The oldest Windows the programs run on is Windows XP. The build sets it on every compiler
// command line, before the first header of the C library (which would settle it otherwise),
// so the headers declare nothing a later Windows added and no such call can slip in.
#if !defined(_WIN32_WINNT) || _WIN32_WINNT != 0x0501
#error "_WIN32_WINNT must be 0x0501 (Windows XP): build with the project's CMakeLists.txt"
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
