// SPDX-License-Identifier: GPL-2.0-or-later
#include "fatal.h"

#include "messages.h"
#include "text.h"

void fatal_error(const std::string& message) {
  close_all_files();
  print_problem_line(message);
  // This must not return: fatal_error is declared [[noreturn]], so callers have no path after it.
  exit_program(exit_fatal);
}

void out_of_memory() {
  fatal_error(message_text(Message::out_of_memory));
}
