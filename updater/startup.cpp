// SPDX-License-Identifier: GPL-2.0-or-later
#include "startup.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "answer.h"
#include "catalogue.h"
#include "config.h"
#include "fatal.h"
#include "list.h"
#include "messages.h"
#include "printable.h"
#include "system_console.h"
#include "system_files.h"
#include "system_start.h"
#include "text.h"
#include "update.h"

namespace {

constexpr const char* version_text = PROJECT_VERSION_TEXT;
// The list stays open from start-up to the end of the update run, beside the files that the
// configuration and the indexes are read through.
constexpr int list_file = 2;

// A line of the usage screen: the message and what follows it.
void print_usage_line(Message message, const char* after = "") {
  print_line(message_text(message) + after);
}

void show_usage() {
  print_usage_line(Message::usage_title);
  print_usage_line(Message::usage_attribution, sys::readme_path);
  print_usage_line(Message::usage_version, version_text);
  print_usage_line(Message::usage_notice, sys::licence_path);
  print_line("");
  print_usage_line(Message::usage_command);
  print_usage_line(Message::usage_list_argument);
  print_usage_line(Message::usage_folder_argument);
}

// The second argument, ending in the platform's directory separator.
std::string download_folder_of(std::string folder) {
  // "/" ends a folder on every platform; on Win32 so does the backslash, which elsewhere
  // is an ordinary byte of a name.
  if (folder.back() != sys::directory_separator && folder.back() != '/')
    folder += sys::directory_separator;
  return folder;
}

// A path or word of the command line as a message shows it: in the messages' bytes, with
// every byte that the terminal would obey as a command shown as "?".
std::string shown_argument(const std::string& given) {
  return printable_text(sys::shown_path(given));
}

// Ends the run with the message and the path or word it is about.
[[noreturn]] void fail_about(Message message, const std::string& given) {
  fatal_error(message_text(message) + shown_argument(given));
}

// Two runs that share a folder would swap each other's vorkap.tmp or NAME.TMP in between a
// download and its use; the later run stops before it downloads anything. So does a run
// whose folder cannot be locked, as nothing would keep a second run out, and one whose
// download folder is not there or is no folder, where every download would fail.
sys::FolderLock lock_working_folder(const std::string& folder) {
  const sys::FolderLock lock = sys::lock_folder(folder);
  if (lock == sys::FolderLock::busy) fail_about(Message::folder_in_use, folder);
  if (lock == sys::FolderLock::not_lockable) fail_about(Message::folder_not_lockable, folder);
  return lock;
}

[[noreturn]] void internal_error() {
  fatal_error(message_text(Message::internal_error));
}

// The two arguments a run takes. Where the platform takes POSIX options they are the
// first two words that are no option: --help and -h show the usage screen, --version the
// program's name and version, -- makes every later word an argument, and any other word
// that begins with "-" (a lone "-" is a name) is a usage error. Where it takes only the
// help options (Win32), those three words do the same wherever they stand, and every other
// word keeps its place.
struct Arguments {
  std::string list;
  std::string folder;
};

// --help and -h show the usage screen, --version the program's name and version, and the
// run ends; any other word is left to the caller.
void answer_help_option(const std::string& word) {
  if (word == "--help" || word == "-h") {
    show_usage();
    exit_program(exit_complete);
  }
  if (word == "--version") {
    print_line(message_text(Message::version_name) + version_text);
    exit_program(exit_complete);
  }
}

Arguments posix_arguments() {
  std::vector<std::string> words;
  bool options_ended = false;
  for (int n = 1; n <= arg_count(); ++n) {
    const std::string word = arg_value(n);
    if (options_ended || word.size() < 2 || word[0] != '-') {
      words.push_back(word);
    } else if (word == "--") {
      options_ended = true;
    } else {
      answer_help_option(word);
      fatal_error(message_text(Message::unknown_option_start) + shown_argument(word) +
                  message_text(Message::unknown_option_end));
    }
  }
  words.resize(std::max<std::size_t>(words.size(), 2));
  return {words[0], words[1]};
}

Arguments command_line_arguments() {
  // "/?" as the first word is the help request of every platform, whatever follows it.
  if (arg_value(1) == "/?") return {"/?", ""};
  if (sys::takes_posix_options) return posix_arguments();
  if (sys::takes_help_options)
    for (int n = 1; n <= arg_count(); ++n) answer_help_option(arg_value(n));
  return {arg_value(1), arg_value(2)};
}

}  // namespace

void set_fatal_handlers() {
  std::set_new_handler(out_of_memory);
  sys::on_uncaught_exception(internal_error);
}

void vorkap_main() {
  const Arguments arguments = command_line_arguments();
  if (arguments.folder.empty() || arguments.list == "/?") {
    show_usage();
    exit_program(exit_complete);
  }
  if (sys::needs_temp && env_value("TEMP").empty())
    fatal_error(message_text(Message::temp_not_set));

  const std::string download_folder = download_folder_of(arguments.folder);
  // Told before any download: on DOS, no archive could be kept in a folder this long.
  if (sys::download_folder_too_long(download_folder))
    fail_about(Message::download_folder_too_long, arguments.folder);

  if (!file_exists("vorkap.cfg")) fatal_error(message_text(Message::configuration_missing));
  // Opened before any download, so that a mistyped list path costs no network traffic, and
  // once: a list through a FIFO or a pipe can be read only once.
  PackageList list;
  if (!open_package_list(list, list_file, arguments.list))
    fail_about(Message::package_list_unopenable, arguments.list);
  if (sys::is_standard_input(arguments.list)) keep_answers_off_standard_input();

  lock_working_folder(".");
  const bool download_folder_missing =
      lock_working_folder(download_folder) == sys::FolderLock::missing;
  read_configuration();
  // After the settings, whose faults are told first, and before any index is fetched.
  if (download_folder_missing) fail_about(Message::download_folder_missing, arguments.folder);
  const bool indexes_fetched = fetch_repository_indexes(list);
  const bool archives_fetched = update_installed_packages(list, download_folder);
  close_package_list(list);
  exit_program(indexes_fetched && archives_fetched ? exit_complete : exit_incomplete);
}
