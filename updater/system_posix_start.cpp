// SPDX-License-Identifier: GPL-2.0-or-later
// VORKAP's start-up, arguments, environment and end on POSIX.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include "../posix/standard_descriptors.h"
#include "platform_facts.h"
#include "system_start.h"

namespace sys {
namespace {

std::vector<std::string> arguments;

}  // namespace

const bool takes_posix_options = platform_facts::posix.takes_posix_options;
const bool takes_help_options = platform_facts::posix.takes_help_options;
const bool needs_temp = platform_facts::posix.needs_temp;
const char* const readme_path = platform_facts::posix.readme_path;
const char* const licence_path = platform_facts::posix.licence_path;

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
