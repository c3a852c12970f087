#pragma once
// The one way into the Windows API for every Win32 source of the project: the lean
// headers, and no min/max macros to trample on the standard library.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
