#pragma once
// What TANDEL asks of the operating system: the DOS services on DOS, their nearest
// equivalents on POSIX and Win32. One implementation file per platform (system_dos.cpp,
// system_posix.cpp, system_win32.cpp), chosen by CMake.
//
// The core (start-up, scan) is freestanding: it includes this header and nothing from any
// library, so the DOS build links it with no run-time library at all. Every text here is a
// zero-terminated byte string.

namespace sys {

// A file opened by handle; no_file when an open failed.
using File = long;
inline constexpr File no_file = -1;

// The separator between directories in the search pattern and the metadata directory
// prefix: a backslash on DOS and Win32, "/" on POSIX.
extern const char directory_separator;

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

// Files as raw bytes; the core applies the text-mode rules itself.
File create_file(const char* path);  // create, or truncate to 0 bytes
File open_file(const char* path);    // for reading
void seek_file(File file, unsigned long offset);
// Bytes read into buffer: 0 at the end of the file, negative on a read error.
long read_file(File file, unsigned char* buffer, unsigned long size);
// False when not every byte could be written (a full disk, a write error).
bool write_file(File file, const unsigned char* bytes, unsigned long count);
void close_file(File file);
void write_standard_error(const unsigned char* bytes, unsigned long count);

// A running directory search over the files a pattern (directory, then "*.LSM") selects:
// ordinary files only, in directory order, each once, with its name as stored. On DOS
// `area` is the disk transfer area; other platforms keep their state behind `state`.
struct SearchRecord {
  unsigned char area[43];
  void* state;
  const char* name;  // the found name, valid until the next find
};
bool find_first(const char* pattern, SearchRecord& record);
bool find_next(SearchRecord& record);

[[noreturn]] void exit_process(int status);

}  // namespace sys

// The core's entry: each platform's start-up calls it with the argument words (the
// program's own name not counted) and exits with what it returns.
int tandel_main(int argc, const char* const* argv);
