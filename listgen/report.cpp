// SPDX-License-Identifier: GPL-2.0-or-later
#include "report.h"

#include "messages.h"
#include "system.h"

namespace {

OutputStream* list_to_keep = nullptr;

}  // namespace

void print_message(const char* text) {
  write_error_text(text);
}

void fail(const char* text) {
  print_message(text);
  if (list_to_keep != nullptr) flush_output(*list_to_keep);
  sys::exit_process(1);
}

void fail_with_message(const char* cp852) {
  fail(sys::message_bytes(cp852));
}

void keep_on_failure(OutputStream& list) {
  list_to_keep = &list;
}

unsigned long text_length(const char* text) {
  unsigned long length = 0;
  while (text[length] != 0) ++length;
  return length;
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
