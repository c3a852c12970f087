// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The console and the terminal: what VORKAP asks of the operating system to show its lines
// and read the answers (see system_start.h).

#include <string>

#include "system_files.h"

namespace sys {

// The bytes that end a printed line: LF on POSIX, CR LF on Win32, as each platform's other
// programs and its users' scripts expect.
extern const char* const line_end;

// Whether lines that report a failure go to the standard error, apart from the progress
// lines (POSIX), or with every other line to the standard output (Win32).
extern const bool problems_on_standard_error;

// Whether the console takes UTF-8 (POSIX) rather than code page 852 (Win32): with UTF-8,
// the bytes 0x80 to 0x9F are controls, not letters.
extern const bool console_shows_utf8;

// The platform's bytes for one of the system's messages, stored as code page 852: UTF-8
// where the terminal shows UTF-8 (POSIX), unchanged where the console shows code page 852.
std::string message_bytes(const std::string& cp852);
// A path or argument as the system gave it, in the bytes that the platform's messages are
// in, to follow one of them: on Win32 its letters in code page 852, "?" for one that the code
// page lacks, which a redirected output keeps and the console shows as it is; unchanged on
// POSIX and DOS, where the two are the same.
std::string shown_path(const std::string& path);

// Write every byte to their stream before returning; nothing is held back.
void write_standard_output(const std::string& bytes);

void write_standard_error(const std::string& bytes);

// From now on the answers come from the controlling terminal (/dev/tty; CONIN$ on Win32) in
// place of standard input; false, with nothing changed, where there is none.
bool take_answers_from_terminal();

// Standard input (or the terminal that took its place for the answers): an interactive
// console, or a file or pipe.
bool standard_input_is_console();
// One line typed at the console, read with the terminal's own editing and echo; the
// line end is not part of it. False when the input has ended before a line was typed.
// `line_end_echoed` tells whether the console has already moved to a new line: it has after
// an Enter (the Win32 console also echoes the Enter typed after Ctrl-Z), not after a POSIX
// terminal's Ctrl-D, which ends the input or, after some bytes, the line.
bool read_console_line(std::string& line, bool& line_end_echoed);
// Whether the standard output reaches an interactive console rather than a file or a pipe.
bool standard_output_is_console();
// Writes the bytes on the console that the answers are typed at (the terminal of standard
// input or of /dev/tty; CONOUT$ on Win32; CON on DOS), beside the standard output; nothing
// where that cannot be done.
void write_answer_console(const std::string& bytes);
// Bytes of a redirected standard input: 0 at its end, negative on a read error.
FileOffset read_standard_input(unsigned char* buffer, FileOffset size);

}  // namespace sys
