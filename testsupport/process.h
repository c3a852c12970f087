// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Runs a program as a child process with chosen arguments, environment, standard input
// and working directory, and collects what it wrote and how it ended.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct RunOptions {
  std::string working_dir;           // empty: the test's own
  std::string stdin_bytes;           // fed through a pipe, then closed
  bool stdin_from_dev_null = false;  // instead of the pipe
  // Standard output and standard error on one terminal (a pseudo-terminal) instead of two
  // pipes: `out` gets every byte the terminal received.
  bool output_to_terminal = false;
  std::map<std::string, std::string> set_env;  // added to (or replacing in) the test's environment
  std::vector<std::string> unset_env;
  bool clear_env = false;    // start from an empty environment
  int timeout_seconds = 60;  // then the child's process group is killed
  // Called in the test's process once the child runs, with its pid, which is also the id of
  // its process group (for a test that signals it mid-run from another thread).
  std::function<void(int pid)> on_started;
};

struct RunResult {
  int exit_status = -1;  // the status from exit(), or -1 when killed by a signal
  int signal = 0;        // the signal that ended it, 0 when it exited
  bool timed_out = false;
  std::string out;
  std::string err;
};

// command[0] is the program's path; the rest are its arguments, passed as they are.
RunResult run_process(const std::vector<std::string>& command, const RunOptions& options = {});

}  // namespace testsupport
