// SPDX-License-Identifier: GPL-2.0-or-later
#include "fatal.h"

#include "text.h"

// Ends the run from wherever it is called, so callers need no path after it.
void fatal_error(const std::string& message) {
  close_all_files();
  print_problem_line(message);
  exit_program(exit_fatal);
}
