// SPDX-License-Identifier: GPL-2.0-or-later
#include "child.h"

#include "system_child.h"

namespace {

// With POSIXLY_CORRECT set, Wget stops reading options at the URL that comes first; VORKAP
// reads no such setting itself, so the child's environment is its own without it.
constexpr char withheld_from_child[] = "POSIXLY_CORRECT";

}  // namespace

int run_program(const std::string& program, std::span<const std::string> arguments) {
  if (program.empty()) return -1;
  sys::ChildOutcome outcome = sys::run_child(program, arguments, withheld_from_child);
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
