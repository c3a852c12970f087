// SPDX-License-Identifier: GPL-2.0-or-later
#include "startup.h"
#include "system_start.h"

// Runs the platform's start-up and sets the fatal handlers before vorkap_main begins.
int main(int argc, char** argv) {
  sys::start_up(argc, argv);
  set_fatal_handlers();
  vorkap_main();
}
