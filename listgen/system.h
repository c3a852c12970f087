// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What TANDEL asks of the operating system: the DOS services on DOS, their nearest
// equivalents on POSIX and Win32. Each concept (start-up and environment, files, the
// directory search) has one implementation file per platform, chosen by CMake.
//
// The core (start-up, scan) is freestanding: it includes this header and nothing from any
// library, so the DOS build links it with no run-time library at all. Every text here is a
// zero-terminated byte string. No call keeps state that another call depends on, except what
// its arguments name: a file's read position is the offset each read is given, and a search
// carries its own position. The one exception is last_failure, the reason the system gave
// for the latest file call that failed, to be asked right after it.

namespace sys {

// A file opened by handle; no_file when an open failed.
using File = long;
inline constexpr File no_file = -1;

// The separator between directories in the search pattern and the metadata directory
// prefix: a backslash on DOS and Win32, "/" on POSIX.
extern const char directory_separator;

// The habits of the platform's console programs. POSIX: a message's lines end in LF, the
// last one too, and the command line takes --help, -h, --version and --. DOS and Win32:
// CR LF between the lines of a message and none after its last line, and no such options.
extern const char* const line_end;
extern const bool messages_end_lines;
extern const bool takes_posix_options;
// Whether --help, -h and --version ask for the usage text and the version wherever they
// stand: with the POSIX options, and on Win32, whose users type them too, where no other
// word is an option. Not on DOS, where the switch character and "?" ask for the usage.
extern const bool takes_help_options;

// Where the platform's release puts its read-me and its licence, for the usage text: the
// FreeDOS package's DOC\VORKAP\ on DOS, beside the programs in the Windows zip, the Debian
// package's documentation folder on POSIX.
extern const char* const readme_path;
extern const char* const licence_path;

// --- start-up and environment

// The switch character the system reports (DOS function 37h, subfunction 0), or 0 when it
// reports none (the call fails or returns 255, or the platform has no such notion).
char reported_switch_character();

// The value of the environment variable, its name matched without regard to ASCII case;
// null when it is not set.
const char* environment_value(const char* name);

// Memory for the core; null when none is left. Nothing is ever released before the end.
void* allocate(unsigned long size);
void release(void* block);

// The bytes of one of the system's messages for this platform: code page 852 where the
// console shows it (DOS, Win32), UTF-8 on POSIX. The result lives until the program ends.
const char* message_bytes(const char* cp852);
// A path as the system gave it, in the bytes of the platform's messages, to follow one: on
// Win32 the ANSI code page's letters become code page 852's (one that it lacks becomes the
// nearest it has, or "?"), so that the console and a redirected output show the path as it
// was typed; unchanged on POSIX and DOS, where the two are the same. Lives until the end.
const char* shown_path(const char* path);

void write_standard_output(const unsigned char* bytes, unsigned long count);
void write_standard_error(const unsigned char* bytes, unsigned long count);

[[noreturn]] void exit_process(int status);

// --- files, as raw bytes; the core applies the text-mode rules itself

// Why a file call failed, in the reasons every platform can tell apart; each platform's
// files map their own codes (errno, GetLastError, the DOS error code) onto these.
enum class Failure : unsigned char {
  unknown,
  access_denied,
  path_not_found,
  disk_full,
  write_protected,
};
// Why the last create_file, write_file or open_found_file that failed did fail.
Failure last_failure();

// How many bytes the core asks of a file at a time: large pieces where memory is plenty, so
// that a big file costs few calls; on DOS what fits beside the program in its segment.
extern const unsigned long read_size;

File create_file(const char* path);  // create, or truncate to 0 bytes
// Bytes read from `offset` on into buffer: 0 at the end of the file, negative on a read
// error. Offsets have 64 bits, as files past 4 GB are read to their end where the file
// system holds them.
long read_file(File file, unsigned long long offset, unsigned char* buffer, unsigned long size);
// Appends at the end of what was written before. False when not every byte could be written
// (a full disk, a write error).
bool write_file(File file, const unsigned char* bytes, unsigned long count);
void close_file(File file);

// --- the directory search over the files a pattern (directory, then "*.LSM") selects:
// ordinary files only, in directory order, each once, by the name the list can carry for it.
// One search runs at a time.

struct Search;

// Starts the search; null when it finds nothing. `folder_read` then tells whether the folder
// was read to its end and holds no such file (true) or could not be read, so that files may
// have been missed (false): a folder that does not exist, that may not be read, or whose
// path is longer than the system takes and cannot be reached otherwise.
Search* find_first(const char* pattern, bool& folder_read);
// The name of the file found last: at most the part before its first "." goes into the
// list. Valid until the next find.
const char* found_name(const Search* search);
// Opens the file found last for reading, in the folder the search found it in.
File open_found_file(const Search* search);
// The start of the path of the file found last, up to its name: `prefix`, the pattern's
// folder and a separator, where the search looks in that one folder (DOS, Win32); on POSIX,
// where the folder may be spelled in another case, that folder as it is stored.
const char* found_prefix(const Search* search, const char* prefix);
// Moves to the next file; false at the end, when the search is over and `search` is gone,
// with `folder_read` as find_first gives it.
bool find_next(Search* search, bool& folder_read);

}  // namespace sys
