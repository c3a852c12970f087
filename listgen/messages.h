// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Every text TANDEL shows, stored as code page 852 bytes. The platform layer turns them into
// what its console shows (sys::message_bytes) at the moment they are printed.

namespace messages {

extern const char usage[];
extern const char dosdir_not_set[];
extern const char dosdir_ends_with_backslash[];
extern const char cannot_open_output[];
extern const char cannot_write_output[];
extern const char cannot_open[];         // followed directly by the path
extern const char cannot_read_folder[];  // followed directly by the folder
extern const char out_of_memory[];
extern const char version_name[];          // followed by the version
extern const char unknown_option_start[];  // followed by the option
extern const char unknown_option_end[];

}  // namespace messages
