// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Every text TANDEL shows, stored as code page 852 bytes. The platform layer turns them into
// what its console shows (sys::message_bytes) at the moment they are printed.

namespace messages {

// The usage text, in three pieces around the read-me's and the licence's paths
// (sys::readme_path, sys::licence_path).
extern const char* const usage_start;
extern const char* const usage_middle;
extern const char* const usage_end;
extern const char* const dosdir_not_set;
extern const char* const dosdir_ends_with_backslash;
extern const char* const cannot_open_output;
extern const char* const cannot_write_output;
extern const char* const cannot_open;         // followed directly by the path
extern const char* const cannot_read_folder;  // followed directly by the folder
extern const char* const out_of_memory;
// Why a file could not be created, written or opened: the cause line under those failures.
extern const char* const access_denied;
extern const char* const path_not_found;
extern const char* const disk_full;
extern const char* const write_protected;
extern const char* const version_name;          // followed by the version
extern const char* const unknown_option_start;  // followed by the option
extern const char* const unknown_option_end;

}  // namespace messages
