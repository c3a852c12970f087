// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The routines every part of TANDEL reports and allocates through. They stand below the
// scan and start-up, which both use them.

#include "textio.h"

// Writes a text, each line feed as the platform's line end, and then `tail`, a path or word
// from outside, with its control bytes shown (write_console_shown), to standard error; ends
// the last line where the platform's messages do (sys::messages_end_lines).
void print_message(const char* text, const char* tail = "");
// The same on the standard output, for what the user asked to see (--help, --version).
void print_output(const char* text, const char* tail = "");

// Prints the text and its tail, keeps what was written to the list so far, and ends with
// status 1.
[[noreturn]] void fail(const char* text, const char* tail = "");
// The message of the table (code page 852) in the platform's bytes, then `path` as the system
// gave it (sys::shown_path), through fail().
[[noreturn]] void fail_with_message(const char* cp852, const char* path = "");
// The same, and under it, indented by two blanks, why the system refused: a cause line, left
// out when the reason is unknown.
[[noreturn]] void fail_with_reason(const char* cp852, sys::Failure reason, const char* path = "");

// The list being written: from now on fail() flushes it before the program ends.
void keep_on_failure(OutputStream& list);

// A new zero-terminated string: the first text (which may be null) followed by the second.
// Fails with the out-of-memory message when no memory is left.
char* join_strings(const char* first, const char* second);

unsigned long text_length(const char* text);
