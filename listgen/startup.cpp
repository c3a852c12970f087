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
const char* search_pattern = nullptr;
const char* metadata_prefix = nullptr;

char switch_character() {
  char reported = sys::reported_switch_character();
  return reported != 0 && reported != '\xff' ? reported : '/';
}

bool asks_for_usage(int argc, const char* const* argv) {
  if (argc != 1) return true;
  return argv[0][0] == switch_character() && argv[0][1] == '?';
}

}  // namespace

int tandel_main(int argc, const char* const* argv) {
  if (asks_for_usage(argc, argv)) fail_with_message(messages::usage);

  const char* dosdir = sys::environment_value("DOSDIR");
  if (dosdir == nullptr) fail_with_message(messages::dosdir_not_set);
  unsigned long dosdir_length = text_length(dosdir);
  if (dosdir_length != 0 && dosdir[dosdir_length - 1] == '\\')
    fail_with_message(messages::dosdir_ends_with_backslash);

  char appinfo[] = "?APPINFO?";
  appinfo[0] = sys::directory_separator;
  appinfo[8] = sys::directory_separator;
  metadata_prefix = join_strings(dosdir, appinfo);
  search_pattern = join_strings(metadata_prefix, "*.LSM");

  sys::File output = sys::create_file(argv[0]);
  if (output == sys::no_file) fail_with_message(messages::cannot_open_output);
  open_output(list_output, output);
  keep_on_failure(list_output);

  scan_metadata(search_pattern, metadata_prefix, list_output);
  // A list cut short by a full disk would quietly drop packages from every later update.
  if (list_output.failed) fail_with_message(messages::cannot_write_output);
  return 0;
}
