#pragma once
// The routines every part of TANDEL reports and allocates through.

// Writes a text to standard error as it is (line feeds as CR LF), with no line end after it.
void print_message(const char* text);

// Prints the text, keeps what was written to the output file, and ends with status 1.
[[noreturn]] void fail(const char* text);

// A new zero-terminated string: the first text (which may be null) followed by the second.
// Fails with the out-of-memory message when no memory is left.
char* join_strings(const char* first, const char* second);
