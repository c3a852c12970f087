// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Child programs: what VORKAP asks of the operating system to run Wget (see system_start.h).

#include <span>
#include <string>

namespace sys {

// How a child program ended.
struct ChildOutcome {
  enum class Kind { not_started, exited, killed };
  Kind kind = Kind::not_started;
  int exit_status = 0;  // when it exited
  int signal = 0;       // when a signal ended it
};
// Starts the program by its path (not empty; relative to the current folder; no search path)
// with these arguments after its own path, each passed whole, never through a shell, sharing
// the console and the environment, less the variable named `withheld` (in upper case), and
// waits until it has ended.
ChildOutcome run_child(const std::string& program, std::span<const std::string> arguments,
                       const char* withheld);

}  // namespace sys
