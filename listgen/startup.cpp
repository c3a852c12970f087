#include "startup.h"

#include "messages.h"
#include "scan.h"
#include "system.h"
#include "textio.h"

namespace {

// The list being written; fail() flushes it once open, so that the records so far are kept.
OutputStream list_output;
bool list_open = false;

// Made once, never released: the scan uses them to the end.
const char* search_pattern = nullptr;
const char* metadata_prefix = nullptr;

unsigned long text_length(const char* text) {
  unsigned long length = 0;
  while (text[length] != 0) ++length;
  return length;
}

[[noreturn]] void fail_with_message(const char* cp852) {
  fail(sys::message_bytes(cp852));
}

char switch_character() {
  char reported = sys::reported_switch_character();
  return reported != 0 && reported != '\xff' ? reported : '/';
}

bool asks_for_usage(int argc, const char* const* argv) {
  if (argc != 1) return true;
  return argv[0][0] == switch_character() && argv[0][1] == '?';
}

}  // namespace

void print_message(const char* text) {
  write_error_text(text);
}

void fail(const char* text) {
  print_message(text);
  if (list_open) flush_output(list_output);
  sys::exit_process(1);
}

char* join_strings(const char* first, const char* second) {
  unsigned long first_length = first == nullptr ? 0 : text_length(first);
  unsigned long second_length = text_length(second);
  char* joined = static_cast<char*>(sys::allocate(first_length + second_length + 1));
  if (joined == nullptr) tandel_out_of_memory();
  for (unsigned long i = 0; i < first_length; ++i) joined[i] = first[i];
  for (unsigned long i = 0; i <= second_length; ++i) joined[first_length + i] = second[i];
  return joined;
}

void tandel_out_of_memory() {
  fail_with_message(messages::out_of_memory);
}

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
  list_open = true;

  scan_metadata(search_pattern, metadata_prefix, list_output);
  // A list cut short by a full disk would quietly drop packages from every later update.
  if (list_output.failed) fail_with_message(messages::cannot_write_output);
  return 0;
}
