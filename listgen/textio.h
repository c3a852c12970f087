// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Text-mode streams, done here rather than by a C library so that every platform reads and
// writes the same bytes. The per-byte steps are inline here, so that the scan's loops cost
// no call per byte; filling and emptying the buffers are in textio.cpp.
//
// Output: each line feed goes out as carriage return and line feed. The bytes are gathered
// in a buffer so that a list of many thousand records costs a handful of writes.
//
// Input: a carriage return is dropped and the byte after it delivered untested (so of two in
// a row the second comes through); Ctrl-Z, the physical end and a read error all read as the
// end of the file, for good.

#include "system.h"

inline constexpr int end_of_file = -1;

namespace text_bytes {
inline constexpr unsigned char carriage_return = 13;
inline constexpr unsigned char line_feed = 10;
inline constexpr unsigned char control_z = 26;
}  // namespace text_bytes

struct OutputStream {
  sys::File file;
  bool failed;           // a write fell short: the file does not hold everything written to it
  sys::Failure failure;  // why the first write that fell short did
  unsigned long used;
  unsigned char buffer[4096];
};

void open_output(OutputStream& stream, sys::File file);
void flush_output(OutputStream& stream);
void close_output(OutputStream& stream);

inline void put_output_byte(OutputStream& stream, unsigned char byte) {
  if (stream.used == sizeof stream.buffer) flush_output(stream);
  stream.buffer[stream.used++] = byte;
}

inline void write_output(OutputStream& stream, unsigned char byte) {
  if (byte == text_bytes::line_feed) put_output_byte(stream, text_bytes::carriage_return);
  put_output_byte(stream, byte);
}

// Writes a zero-terminated text to the standard output or error at once, each line feed as
// the platform's line end.
enum class Console { output, error };
void write_console_text(Console stream, const char* text);
// Writes a text that came from outside (a path, a word of the command line) so that it
// stays on its line: every control byte but the tab goes out as "?".
void write_console_shown(Console stream, const char* text);

struct InputStream {
  sys::File file;
  unsigned long long position;  // the offset in the file of the next read
  unsigned long next;
  unsigned long count;
  bool ended;
  int pushed_back;        // end_of_file when nothing is pushed back
  unsigned char* buffer;  // sys::read_size bytes, from make_input_buffer
};

// Gives the stream its buffer, before it is first opened; false when no memory is left.
bool make_input_buffer(InputStream& stream);
// Reading starts at byte `start` of the file.
void open_input(InputStream& stream, sys::File file, unsigned long start);
// Refills the buffer and gives its first byte, or end_of_file.
int refill_input(InputStream& stream);

inline int read_input_byte(InputStream& stream) {
  if (stream.next == stream.count) return refill_input(stream);
  return stream.buffer[stream.next++];
}

// The next character, 0 to 255, or end_of_file.
inline int read_char(InputStream& stream) {
  if (stream.pushed_back != end_of_file) {
    int character = stream.pushed_back;
    stream.pushed_back = end_of_file;
    return character;
  }
  int byte = read_input_byte(stream);
  if (byte == text_bytes::carriage_return) byte = read_input_byte(stream);
  if (byte == text_bytes::control_z) {
    stream.ended = true;
    stream.next = stream.count;
    return end_of_file;
  }
  return byte;
}

inline void unread_char(InputStream& stream, int character) {
  stream.pushed_back = character;
}

// Reads up to and including the next line feed, or to the end. Every line feed and every
// Ctrl-Z in the file reads as itself whatever comes before it, so this can look at the raw
// bytes without the carriage return rule.
void skip_past_line_feed(InputStream& stream);
