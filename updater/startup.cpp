#include "startup.h"

#include "catalogue.h"
#include "config.h"
#include "messages.h"
#include "system.h"
#include "text.h"
#include "update.h"

namespace {

constexpr const char* version_text = PROJECT_VERSION_TEXT;

std::string download_folder;
bool any_fetch_failed = false;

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

}  // namespace

const std::string& download_dir() {
  return download_folder;
}

void fatal_error(const std::string& message) {
  close_all_files();
  print_line(message);
  exit_program(exit_fatal);
}

void note_failed_fetch() {
  any_fetch_failed = true;
}

void vorkap_main() {
  if (arg_value(2).empty() || arg_value(1) == "/?") {
    show_usage();
    exit_program(exit_complete);
  }
  if (env_value("TEMP").empty()) fatal_error(message_text(Message::temp_not_set));

  download_folder = arg_value(2);
  // "/" ends a folder on every platform; on Win32 so does the backslash, which elsewhere
  // is an ordinary byte of a name.
  if (download_folder.back() != sys::directory_separator && download_folder.back() != '/')
    download_folder += sys::directory_separator;

  if (!file_exists("vorkap.cfg")) fatal_error(message_text(Message::configuration_missing));
  // Told before any download, so that a mistyped list path costs no network traffic.
  const std::string list_path = arg_value(1);
  if (!file_exists(list_path))
    fatal_error(message_text(Message::package_list_unopenable) + list_path);

  read_configuration();
  fetch_repository_indexes();
  update_installed_packages(list_path);
  exit_program(any_fetch_failed ? exit_incomplete : exit_complete);
}
