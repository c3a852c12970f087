// SPDX-License-Identifier: GPL-2.0-or-later
#include <new>

#include "fatal.h"
#include "messages.h"
#include "startup.h"
#include "system.h"

namespace {

// A catalogue or a line larger than memory: one line, like every other fatal error.
[[noreturn]] void out_of_memory() {
  fatal_error(message_text(Message::out_of_memory));
}

}  // namespace

int main(int argc, char** argv) {
  sys::start_up(argc, argv);
  std::set_new_handler(out_of_memory);
  vorkap_main();
}
