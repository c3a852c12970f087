// SPDX-License-Identifier: GPL-2.0-or-later
// VORKAP's start-up, arguments, environment and end on POSIX.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include "system_start.h"

namespace sys {
namespace {

std::vector<std::string> arguments;

// A standard descriptor that the parent left closed would be the next file opened: the
// package list, read as the answers, or vorkap.cfg, written to as the output. /dev/null
// takes each one before anything is opened, so closed input reads as ended.
void occupy_standard_descriptors() {
  for (;;) {
    int fd = open("/dev/null", O_RDWR);
    if (fd < 0) return;
    if (fd > STDERR_FILENO) {
      close(fd);
      return;
    }
  }
}

}  // namespace

const bool takes_posix_options = true;
const bool takes_help_options = true;
const bool needs_temp = false;
const char* const readme_path = DOC_FOLDER_TEXT "README.md";
const char* const licence_path = DOC_FOLDER_TEXT "copyright";

void start_up(int argc, char** argv) {
  occupy_standard_descriptors();
  arguments.assign(argv, argv + argc);
  // Ignored SIGCHLD, inherited from a parent, would have the kernel reap every child before
  // its exit status can be read, and every download would count as failed.
  std::signal(SIGCHLD, SIG_DFL);
  // SIGINT keeps its default action: the console interrupt ends the process at once,
  // and the foreground child, in the same process group, gets it too.
}

std::string argument(int n) {
  if (n < 0 || static_cast<size_t>(n) >= arguments.size()) return {};
  return arguments[static_cast<size_t>(n)];
}

int argument_count() {
  return arguments.empty() ? 0 : static_cast<int>(arguments.size()) - 1;
}

std::string environment_value(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value == nullptr ? std::string() : std::string(value);
}

void exit_process(int status) {
  std::fflush(nullptr);
  _exit(status);
}

void on_uncaught_exception(void (*end)()) {
  std::set_terminate(end);
}

}  // namespace sys
