// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The one table of the system's own texts. They are stored as code page 852 bytes and
// reach the output in the bytes the platform's console shows (system_console.h).

#include <string>

enum class Message : unsigned char {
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
  // The cause lines under a failure (print_cause).
  wget_status,
  wget_not_started,
  wget_generic_error,
  wget_parse_error,
  wget_file_error,
  wget_network_failure,
  wget_ssl_failure,
  wget_authentication_failure,
  wget_protocol_error,
  wget_server_error,
  wget_status_unnamed,
  archive_crc_start,
  archive_crc_index,
  archive_not_zip,
  archive_cut_short,
  archive_bytes_after,
  archive_damaged,
  archive_member_damaged,
  archive_member_encrypted,
  archive_member_unreadable,
  index_header_wrong,
  index_rows_counted,
  index_rows_held,
  index_no_final_line_end,
  setting_line,
  download_folder_missing,
  archive_not_kept,
  count,  // not a message: new messages go before it, with their row in messages.cpp
};

// The message's bytes for this platform.
std::string message_text(Message message);
// The message's bytes, then `shown` as printable_text lets it reach the console.
std::string message_text(Message message, const std::string& shown);

// The line under a failure's that says why, indented by two blanks, on the failure's stream
// (print_problem_line): the messages, each followed by its text as message_text shows it.
void print_cause(Message message);
void print_cause(Message message, const std::string& shown);
void print_cause(Message first, const std::string& first_shown, Message then,
                 const std::string& then_shown);
