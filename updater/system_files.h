// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Files, folders and their locks: what VORKAP asks of the operating system to read them
// (see system_start.h).

#include <cstddef>
#include <cstdint>
#include <string>

// The facts that the compiler must know: system_facts.h here for every platform but DOS,
// dos/system_facts.h for DOS, whose build searches dos/ first.
#include <system_facts.h>

namespace sys {

// The separator appended to a download folder that does not end in one: "/" on POSIX,
// a backslash on Win32.
extern const char directory_separator;

// A path as a text file gives it (vorkap.cfg's WGET), in the bytes the file and process calls
// take: on Win32, where those are UTF-8, a path in UTF-8 stays as it is, and one that is not
// well-formed UTF-8 is taken for the ANSI code page's bytes, as Notepad saves either;
// unchanged on POSIX and DOS.
std::string path_from_text(const std::string& text);

// The most bytes the portable code reads from a file at once, and so the size of its read
// buffers: 64 KiB, and on DOS, where all the program's data share one 64 KiB segment, 2 KiB.
extern const std::size_t read_block_size;

// Whether the download folder (its final separator included) is too long for every package's
// NAME.TMP to have a path the platform takes: DOS takes 64 bytes of folders after the drive
// and its backslash, counted in the folder's full path (a relative folder lies below the
// current one). No other platform sets such a limit.
bool download_folder_too_long(const std::string& folder);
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

// A lock on a folder, held until the process ends however it ends (the operating system
// drops it with the process), so that two runs never share the files they keep there.
enum class FolderLock {
  held,          // by this process now: taken, or held already under this or another spelling
  busy,          // another process holds it
  missing,       // there is no such folder
  not_lockable,  // the folder is there, but no lock of any form can be taken on it
};
FolderLock lock_folder(const std::string& folder);

}  // namespace sys
