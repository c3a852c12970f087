// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The one table of the system's own texts. They are stored as code page 852 bytes and
// reach the output in the bytes the platform's console shows (system_console.h).

#include <string>

enum class Message {
  usage_title,
  usage_attribution,
  usage_version,
  usage_notice,
  usage_command,
  usage_list_argument,
  usage_folder_argument,
  temp_not_set,
  configuration_missing,
  package_list_unopenable,
  too_many_repositories,
  download_tool_invalid,
  unknown_setting,
  fetching_indexes,
  index_unavailable,
  index_malformed_start,
  index_malformed_end,
  package_not_found_start,
  package_not_found_end,
  fetching_package,
  package_unavailable,
  package_name_invalid,
  question_is,
  question_newer_than,
  question_choice,
  out_of_memory,
  folder_in_use,
  version_name,
  unknown_option_start,
  unknown_option_end,
  download_folder_too_long,
  internal_error,
  folder_not_lockable,
  version_too_long,
  count,  // not a message: new messages go before it, with their row in messages.cpp
};

// The message's bytes for this platform.
std::string message_text(Message message);
// The message's bytes, then `shown` as printable_text lets it reach the console.
std::string message_text(Message message, const std::string& shown);
