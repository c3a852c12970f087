// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Every text TANDEL shows, stored as code page 852 bytes. The platform layer turns them into
// what its console shows (sys::message_bytes) at the moment they are printed.

enum class Message {
  // The usage text, in three pieces around the read-me's and the licence's paths
  // (sys::readme_path, sys::licence_path).
  usage_start,
  usage_middle,
  usage_end,
  dosdir_not_set,
  dosdir_ends_with_backslash,
  cannot_open_output,
  cannot_write_output,
  cannot_open,         // followed directly by the path
  cannot_read_folder,  // followed directly by the folder
  out_of_memory,
  // Why a file could not be created, written or opened: the cause line under those failures.
  access_denied,
  path_not_found,
  disk_full,
  write_protected,
  version_name,          // followed by the version
  unknown_option_start,  // followed by the option
  unknown_option_end,
  count
};

// The message's bytes, zero-terminated.
const char* message_text(Message message);
