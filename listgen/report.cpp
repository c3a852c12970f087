// SPDX-License-Identifier: GPL-2.0-or-later
#include "report.h"

#include "messages.h"
#include "system.h"

namespace {

// Null until keep_on_failure sets it; from then on a failed run flushes this stream before it
// exits. Only the address is held, so the stream must live until the run ends.
OutputStream* list_to_keep = nullptr;

void print_to(Console stream, const char* text, const char* tail, const char* cause = nullptr) {
  write_console_text(stream, text);
  write_console_shown(stream, tail);
  if (cause != nullptr) {
    write_console_text(stream, "\n  ");
    write_console_text(stream, cause);
  }
  if (sys::messages_end_lines) write_console_text(stream, "\n");
}

[[noreturn]] void end_failed_run() {
  if (list_to_keep != nullptr) flush_output(*list_to_keep);
  sys::exit_process(1);
}

const char* reason_text(sys::Failure reason) {
  switch (reason) {
    case sys::Failure::access_denied:
      return message_text(Message::access_denied);
    case sys::Failure::path_not_found:
      return message_text(Message::path_not_found);
    case sys::Failure::disk_full:
      return message_text(Message::disk_full);
    case sys::Failure::write_protected:
      return message_text(Message::write_protected);
    case sys::Failure::unknown:
      break;
  }
  // An unknown reason gives null, and print_to then leaves out the cause line.
  return nullptr;
}

}  // namespace

void print_message(const char* text, const char* tail) {
  print_to(Console::error, text, tail);
}

void print_output(const char* text, const char* tail) {
  print_to(Console::output, text, tail);
}

// The text is printed as it stands, whereas the two functions below pass theirs through
// sys::message_bytes first.
void fail(const char* text, const char* tail) {
  print_message(text, tail);
  end_failed_run();
}

void fail_with_message(const char* cp852, const char* path) {
  fail(sys::message_bytes(cp852), sys::shown_path(path));
}

// This calls print_to itself rather than fail, which has no way to pass on a cause.
void fail_with_reason(const char* cp852, sys::Failure reason, const char* path) {
  const char* cause = reason_text(reason);
  print_to(Console::error, sys::message_bytes(cp852), sys::shown_path(path),
           cause == nullptr ? nullptr : sys::message_bytes(cause));
  end_failed_run();
}

void keep_on_failure(OutputStream& list) {
  list_to_keep = &list;
}

unsigned long text_length(const char* text) {
  unsigned long length = 0;
  while (text[length] != 0) ++length;
  return length;
}

// The result is a new block from sys::allocate. A null first counts as empty, but second must not
// be null. "AB" and "C" take 2 + 1 + 1 = 4 bytes. The result is never null, since running out of
// memory ends the run.
char* join_strings(const char* first, const char* second) {
  unsigned long first_length = first == nullptr ? 0 : text_length(first);
  unsigned long second_length = text_length(second);
  char* joined = static_cast<char*>(sys::allocate(first_length + second_length + 1));
  if (joined == nullptr) fail_with_message(message_text(Message::out_of_memory));
  for (unsigned long i = 0; i < first_length; ++i) joined[i] = first[i];
  // The loop goes one step past the text to copy second's zero, which ends the joined string.
  for (unsigned long i = 0; i <= second_length; ++i) joined[first_length + i] = second[i];
  return joined;
}
