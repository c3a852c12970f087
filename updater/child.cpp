// SPDX-License-Identifier: GPL-2.0-or-later
#include "child.h"

#include "system_files.h"

int run_program(const std::string& program, std::span<const std::string> arguments) {
  if (program.empty()) return -1;
  sys::ChildOutcome outcome = sys::run_child(program, arguments);
  switch (outcome.kind) {
    case sys::ChildOutcome::Kind::not_started:
      return -1;
    case sys::ChildOutcome::Kind::exited:
      return outcome.exit_status;
    case sys::ChildOutcome::Kind::killed:
      return 128 + outcome.signal;
  }
  return -1;
}
