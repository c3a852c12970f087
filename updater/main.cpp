// SPDX-License-Identifier: GPL-2.0-or-later
#include <new>

#include "fatal.h"
#include "messages.h"
#include "startup.h"
#include "system.h"

int main(int argc, char** argv) {
  sys::start_up(argc, argv);
  try {
    vorkap_main();
  } catch (const std::bad_alloc&) {
    // A catalogue or a line larger than memory: one line, like every other fatal error.
    fatal_error(message_text(Message::out_of_memory));
  }
}
