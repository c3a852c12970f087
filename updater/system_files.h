// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What VORKAP asks of the operating system. Declared once, implemented once per platform
// (system_posix.cpp, system_win32.cpp, system_dos_*.cpp), chosen by CMake. Nothing above this
// header includes an OS header; no type here comes from one.
//
// Texts are byte strings; paths, arguments and environment values pass through unchanged.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The facts that the compiler must know: system_facts.h here for every platform but DOS,
// dos/system_facts.h for DOS, whose build searches dos/ first.
#include <system_facts.h>

namespace sys {

// Records the argument vector and sets up the console: standard output written as raw
// bytes (no newline translation), and the console interrupt ending the process at once.
void start_up(int argc, char** argv);

// The separator appended to a download folder that does not end in one: "/" on POSIX,
// a backslash on Win32.
extern const char directory_separator;

// The bytes that end a printed line: LF on POSIX, CR LF on Win32, as each platform's other
// programs and its users' scripts expect.
extern const char* const line_end;

// Whether lines that report a failure go to the standard error, apart from the progress
// lines (POSIX), or with every other line to the standard output (Win32).
extern const bool problems_on_standard_error;

// Whether the command line takes the options a POSIX user expects: --help, -h, --version,
// and -- to end the options; any other word that starts with "-" is then a usage error.
extern const bool takes_posix_options;

// Whether TEMP must be set: on Win32 it names the folder for the system's temporary files;
// POSIX programs do without it.
extern const bool needs_temp;

// Where the platform's release puts its read-me and its licence, for the usage screen: the
// FreeDOS package's DOC\VORKAP\ on DOS, beside the programs in the Windows zip, the Debian
// package's documentation folder on POSIX.
extern const char* const readme_path;
extern const char* const licence_path;

// Whether the console takes UTF-8 (POSIX) rather than code page 852 (Win32): with UTF-8,
// the bytes 0x80 to 0x9F are controls, not letters.
extern const bool console_shows_utf8;

// The platform's bytes for one of the system's messages, stored as code page 852: UTF-8
// where the terminal shows UTF-8 (POSIX), unchanged where the console shows code page 852.
std::string message_bytes(const std::string& cp852);
// A path or argument as the system gave it, in the bytes that the platform's messages are
// in, to follow one of them: on Win32 the ANSI code page's letters become code page 852's
// (one that it lacks becomes the nearest it has, or "?"), so that the console and a redirected
// output show the path as it was typed; unchanged on POSIX and DOS, where the two are the same.
std::string shown_path(const std::string& path);

// A path as a text file gives it (vorkap.cfg's WGET), in the bytes the file and process calls
// take: on Win32 a path in UTF-8, as Notepad saves it, becomes the ANSI code page's bytes
// (one that is not well-formed UTF-8, or holds ASCII alone, or a character that the ANSI code
// page lacks, stays as it is); unchanged on POSIX and DOS.
std::string path_from_text(const std::string& text);

// Write every byte to their stream before returning; nothing is held back.
void write_standard_output(const std::string& bytes);

void write_standard_error(const std::string& bytes);

// Argument n of the process (0: the program's own path); empty beyond the last one.
std::string argument(int n);
// The number of arguments after the program's own path.
int argument_count();
// The value of the environment variable; empty when it is not set.
std::string environment_value(const std::string& name);

// The most bytes the portable code reads from a file at once, and so the size of its read
// buffers: 64 KiB, and on DOS, where all the program's data share one 64 KiB segment, 2 KiB.
extern const std::size_t read_block_size;

// The longest download folder, its final separator included, in which every package's
// NAME.TMP has a path the platform takes; 0 where the platform sets no such limit. DOS takes
// 64 bytes of folders after the drive and its backslash.
extern const std::size_t longest_download_folder;
// Whether the platform's file system takes NAME.TMP and NAME.zip for this package name as
// they are: on DOS a short name (1 to 8 bytes, no dot, none of the bytes DOS refuses in a
// name), so that two long names never share one NAME.TMP; elsewhere every name the portable
// rules let through.
bool takes_package_file_name(const std::string& name);

// data_in_one_segment and FileOffset, facts the compiler itself must know so that a build
// leaves out the code of the other case or the width it does not need, come from
// system_facts.h (included above).

// Files as raw bytes, opened for reading; the portable code applies the text rules. A file is
// its descriptor or handle, which a pointer's width holds on every platform.
using File = std::intptr_t;
inline constexpr File no_file = -1;
// no_file when the path is empty, missing, unreadable, or a directory.
File open_file(const std::string& path);
// Bytes read into buffer: 0 at the end of the file, negative on a read error.
FileOffset read_file(File file, unsigned char* buffer, FileOffset size);
// Moves the next read of a file (not a pipe) to `offset` bytes from its start.
bool seek_file(File file, FileOffset offset);
// The open file's size in bytes now; stream_size for a pipe or FIFO, whose bytes are
// whatever its writer sends until it closes its end; 0 for a device, which has no size.
inline constexpr FileOffset stream_size = -1;
FileOffset file_size(File file);
void close_file(File file);

bool delete_file(const std::string& path);
// Moves `from` to `to`, replacing a file of that name in one step.
bool replace_file(const std::string& from, const std::string& to);

// Whether the file at `path` is the one standard input reads (the same file or pipe, as
// /dev/stdin names it): answers read from standard input would then be the list's bytes.
bool is_standard_input(const std::string& path);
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

// How a child program ended.
struct ChildOutcome {
  enum class Kind { not_started, exited, killed };
  Kind kind = Kind::not_started;
  int exit_status = 0;  // when it exited
  int signal = 0;       // when a signal ended it
};
// Starts the program by its path (relative to the current folder; no search path) with
// these arguments after its own path, each passed whole, never through a shell, sharing
// the console and environment (less POSIXLY_CORRECT), and waits until it has ended.
ChildOutcome run_child(const std::string& program, std::span<const std::string> arguments);

// A lock on a folder, held until the process ends however it ends (the operating system
// drops it with the process), so that two runs never share the files they keep there.
enum class FolderLock {
  held,          // by this process now: taken, or held already under this or another spelling
  busy,          // another process holds it
  missing,       // there is no such folder
  not_lockable,  // the folder is there, but no lock of any form can be taken on it
};
FolderLock lock_folder(const std::string& folder);

[[noreturn]] void exit_process(int status);

// Has an exception that nothing catches call `end`, which does not return, in place of the
// C++ library's abort. A build without exceptions (DOS) has nothing to set: its run-time
// ends the run itself wherever the library would throw.
void on_uncaught_exception(void (*end)());

}  // namespace sys
