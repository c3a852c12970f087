#pragma once
// Text-mode streams, done here rather than by a C library so that every platform reads and
// writes the same bytes.
//
// Output: each line feed goes out as carriage return and line feed. The bytes are gathered
// in a buffer so that a list of many thousand records costs a handful of writes.
//
// Input: a carriage return is dropped and the byte after it delivered untested (so of two in
// a row the second comes through); Ctrl-Z, the physical end and a read error all read as the
// end of the file, for good.

#include "system.h"

inline constexpr int end_of_file = -1;

struct OutputStream {
  sys::File file;
  unsigned long used;
  unsigned char buffer[4096];
};

void open_output(OutputStream& stream, sys::File file);
void write_output(OutputStream& stream, unsigned char byte);
void flush_output(OutputStream& stream);
void close_output(OutputStream& stream);

// Writes a zero-terminated text to standard error at once, line feeds as CR LF.
void write_error_text(const char* text);

struct InputStream {
  sys::File file;
  unsigned long next;
  unsigned long count;
  bool ended;
  int pushed_back;  // end_of_file when nothing is pushed back
  unsigned char buffer[512];
};

void open_input(InputStream& stream, sys::File file);
// The next character, 0 to 255, or end_of_file.
int read_char(InputStream& stream);
void unread_char(InputStream& stream, int character);
// Reads up to and including the next line feed, or to the end. Every line feed and every
// Ctrl-Z in the file reads as itself whatever comes before it, so this can look at the raw
// bytes without the carriage return rule.
void skip_past_line_feed(InputStream& stream);
