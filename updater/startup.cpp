// SPDX-License-Identifier: GPL-2.0-or-later
#include "startup.h"

#include "catalogue.h"
#include "config.h"
#include "fatal.h"
#include "messages.h"
#include "system.h"
#include "text.h"
#include "update.h"

namespace {

constexpr const char* version_text = PROJECT_VERSION_TEXT;

void show_usage() {
  print_line(message_text(Message::usage_title));
  print_line(message_text(Message::usage_attribution));
  print_text(message_text(Message::usage_version));
  print_line(version_text);
  print_line(message_text(Message::usage_notice));
  print_line("");
  print_line(message_text(Message::usage_command));
  print_line(message_text(Message::usage_list_argument));
  print_line(message_text(Message::usage_folder_argument));
}

// The second argument, ending in the platform's directory separator.
std::string download_folder_of(std::string folder) {
  // "/" ends a folder on every platform; on Win32 so does the backslash, which elsewhere
  // is an ordinary byte of a name.
  if (folder.back() != sys::directory_separator && folder.back() != '/')
    folder += sys::directory_separator;
  return folder;
}

// Two runs that share a folder would swap each other's vorkap.tmp or NAME.TMP in between a
// download and its use; the later run stops before it downloads anything.
void lock_working_folders(const std::string& download_folder) {
  for (const std::string& folder : {std::string("."), download_folder}) {
    if (sys::lock_folder(folder) == sys::FolderLock::busy)
      fatal_error(message_text(Message::folder_in_use) + folder);
  }
}

}  // namespace

void vorkap_main() {
  if (arg_value(2).empty() || arg_value(1) == "/?") {
    show_usage();
    exit_program(exit_complete);
  }
  if (env_value("TEMP").empty()) fatal_error(message_text(Message::temp_not_set));

  const std::string download_folder = download_folder_of(arg_value(2));

  if (!file_exists("vorkap.cfg")) fatal_error(message_text(Message::configuration_missing));
  // Told before any download, so that a mistyped list path costs no network traffic.
  const std::string list_path = arg_value(1);
  if (!file_exists(list_path))
    fatal_error(message_text(Message::package_list_unopenable) + list_path);

  lock_working_folders(download_folder);
  read_configuration();
  const bool indexes_fetched = fetch_repository_indexes();
  const bool archives_fetched = update_installed_packages(list_path, download_folder);
  exit_program(indexes_fetched && archives_fetched ? exit_complete : exit_incomplete);
}
