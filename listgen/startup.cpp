// SPDX-License-Identifier: GPL-2.0-or-later
#include "startup.h"

#include "messages.h"
#include "report.h"
#include "scan.h"
#include "system.h"
#include "textio.h"

namespace {

// The list being written; fail() flushes it once open, so that the records so far are kept.
OutputStream list_output;

// Made once, never released: the scan uses them to the end.
const char* metadata_folder = nullptr;
const char* search_pattern = nullptr;
const char* metadata_prefix = nullptr;

char switch_character() {
  char reported = sys::reported_switch_character();
  return reported != 0 && reported != '\xff' ? reported : '/';
}

// The usage text up to its last piece, which print_output() or fail() then writes with the
// line end the platform puts after a message.
void write_usage_start(Console stream) {
  write_console_text(stream, sys::message_bytes(message_text(Message::usage_start)));
  write_console_text(stream, sys::readme_path);
  write_console_text(stream, sys::message_bytes(message_text(Message::usage_middle)));
  write_console_text(stream, sys::licence_path);
}

bool is_option(const char* word) {
  return word[0] == '-' && word[1] != 0;
}

bool is_text(const char* word, const char* text) {
  for (; *word == *text; ++word, ++text)
    if (*word == 0) return true;
  return false;
}

// --help and -h show the usage text on the standard output, --version the name and
// version, and both end with status 0; any other word is left to the caller.
void answer_help_option(const char* word) {
  if (is_text(word, "--help") || is_text(word, "-h")) {
    write_usage_start(Console::output);
    print_output(sys::message_bytes(message_text(Message::usage_end)));
    sys::exit_process(0);
  }
  if (is_text(word, "--version")) {
    print_output(sys::message_bytes(message_text(Message::version_name)), PROJECT_VERSION_TEXT);
    sys::exit_process(0);
  }
}

// Where the platform takes POSIX options: the help options (answer_help_option); after --
// every word is an argument; any other word that begins with "-" (a lone "-" is a name) is
// refused. Gives the number of arguments, and the first one in `first`.
int posix_arguments(int argc, const char* const* argv, const char*& first) {
  int count = 0;
  bool options_ended = false;
  for (int n = 0; n < argc; ++n) {
    const char* word = argv[n];
    if (!options_ended && is_option(word)) {
      if (is_text(word, "--")) {
        options_ended = true;
        continue;
      }
      answer_help_option(word);
      fail(sys::message_bytes(message_text(Message::unknown_option_start)),
           join_strings(word, sys::message_bytes(message_text(Message::unknown_option_end))));
    }
    if (count++ == 0) first = word;
  }
  return count;
}

// The one argument, the output path; the usage text ends the program when there is not
// exactly one or it asks for the usage.
const char* output_path(int argc, const char* const* argv) {
  const char* path = argc > 0 ? argv[0] : nullptr;
  // Where the platform takes the help options alone (Win32), they stand anywhere, and every
  // other word keeps its meaning.
  if (!sys::takes_posix_options && sys::takes_help_options)
    for (int n = 0; n < argc; ++n) answer_help_option(argv[n]);
  const int count = sys::takes_posix_options ? posix_arguments(argc, argv, path) : argc;
  if (count != 1 || (path[0] == switch_character() && path[1] == '?')) {
    write_usage_start(Console::error);
    fail_with_message(message_text(Message::usage_end));
  }
  return path;
}

}  // namespace

int tandel_main(int argc, const char* const* argv) {
  const char* path = output_path(argc, argv);

  const char* dosdir = sys::environment_value("DOSDIR");
  if (dosdir == nullptr) fail_with_message(message_text(Message::dosdir_not_set));
  unsigned long dosdir_length = text_length(dosdir);
  if (dosdir_length != 0 && dosdir[dosdir_length - 1] == '\\')
    fail_with_message(message_text(Message::dosdir_ends_with_backslash));

  char appinfo[] = "?APPINFO";
  appinfo[0] = sys::directory_separator;
  const char separator[] = {sys::directory_separator, 0};
  metadata_folder = join_strings(dosdir, appinfo);
  metadata_prefix = join_strings(metadata_folder, separator);
  search_pattern = join_strings(metadata_prefix, "*.LSM");

  // The search starts before the list is made, so that a folder that cannot be read leaves
  // the earlier list as it was.
  sys::Search* search = find_metadata(search_pattern, metadata_folder);
  sys::File output = sys::create_file(path);
  if (output == sys::no_file)
    fail_with_reason(message_text(Message::cannot_open_output), sys::last_failure());
  open_output(list_output, output);
  keep_on_failure(list_output);

  scan_metadata(search, metadata_prefix, metadata_folder, list_output);
  // A list cut short by a full disk would quietly drop packages from every later update.
  if (list_output.failed)
    fail_with_reason(message_text(Message::cannot_write_output), list_output.failure);
  return 0;
}

void tandel_out_of_memory() {
  fail_with_message(message_text(Message::out_of_memory));
}
