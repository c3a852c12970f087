// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The routines every part of TANDEL reports and allocates through. They stand below the
// scan and start-up, which both use them.

#include "textio.h"

// Writes a text to standard error as it is (line feeds as CR LF), with no line end after it.
void print_message(const char* text);

// Prints the text, keeps what was written to the list so far, and ends with status 1.
[[noreturn]] void fail(const char* text);
// The message of the table (code page 852) in the platform's bytes, through fail().
[[noreturn]] void fail_with_message(const char* cp852);

// The list being written: from now on fail() flushes it before the program ends.
void keep_on_failure(OutputStream& list);

// A new zero-terminated string: the first text (which may be null) followed by the second.
// Fails with the out-of-memory message when no memory is left.
char* join_strings(const char* first, const char* second);

unsigned long text_length(const char* text);
