// SPDX-License-Identifier: GPL-2.0-or-later
// Child programs on POSIX: spawned by their path, never through a shell, and waited for.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

#include "system_child.h"

extern char** environ;

namespace sys {

ChildOutcome run_child(const std::string& program, std::span<const std::string> args,
                       const char* withheld) {
  ChildOutcome outcome;

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  const std::size_t withheld_length = std::strlen(withheld);
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const bool of_withheld =
        std::strncmp(*entry, withheld, withheld_length) == 0 && (*entry)[withheld_length] == '=';
    if (!of_withheld) envp.push_back(*entry);
  }
  envp.push_back(nullptr);

  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
    return outcome;

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return outcome;
  }
  if (WIFEXITED(status)) {
    outcome.kind = ChildOutcome::Kind::exited;
    outcome.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.kind = ChildOutcome::Kind::killed;
    outcome.signal = WTERMSIG(status);
  }
  return outcome;
}

}  // namespace sys
