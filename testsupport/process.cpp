// SPDX-License-Identifier: GPL-2.0-or-later
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace testsupport {
namespace {

// Names are removed before the chosen ones are set, so a name in both unset_env and set_env ends
// up set. The map keeps one entry for each name.
std::vector<std::string> child_environment(const RunOptions& options) {
  std::map<std::string, std::string> env;
  if (!options.clear_env) {
    for (char** entry = environ; *entry != nullptr; ++entry) {
      // The first '=' splits the entry, so "A=b=c" gives the name "A" and the value "b=c". An
      // entry without one is left out.
      const char* eq = std::strchr(*entry, '=');
      if (eq != nullptr) env[std::string(static_cast<const char*>(*entry), eq)] = eq + 1;
    }
  }
  for (const auto& name : options.unset_env) env.erase(name);
  for (const auto& [name, value] : options.set_env) env[name] = value;
  std::vector<std::string> result;
  for (const auto& [name, value] : env) result.push_back(name + "=" + value);
  return result;
}

// Runs in the child between fork and exec: the test process has other threads (the HTTP
// server), so nothing here may take a lock, allocate memory included; argv and envp are
// built before the fork.
[[noreturn]] void exec_child(char* const* argv, char* const* envp, const RunOptions& options,
                             int in_fd, int out_fd, int err_fd) {
  // The parent makes the same call after fork(). Whichever runs first, the group exists before the
  // program starts and before the parent signals it.
  setpgid(0, 0);
  // The copies made by dup2() stay open across execve(), while the originals carry O_CLOEXEC and
  // close there. A leftover write end in the child would keep its own input from ending.
  dup2(in_fd, 0);
  dup2(out_fd, 1);
  dup2(err_fd, 2);
  // The folder changes before execve(), so a relative command[0] is looked up from working_dir.
  // Failures show up as exit status 126 here and 127 below; _exit() skips the exit handlers and
  // stream buffers copied from the test process.
  if (!options.working_dir.empty() && chdir(options.working_dir.c_str()) != 0) _exit(126);
  // An ignored signal stays ignored across execve(), so the default is put back for the program.
  signal(SIGPIPE, SIG_DFL);
  execve(argv[0], argv, envp);
  _exit(127);
}

}  // namespace

RunResult run_process(const std::vector<std::string>& command, const RunOptions& options) {
  if (command.empty()) throw std::invalid_argument("run_process: empty command");
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 ||
      pipe2(err_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("run_process: pipe failed");
  if (options.output_to_terminal) {
    // The terminal's two ends take the output pipe's place; the error pipe is left unused.
    close(out_pipe[0]);
    close(out_pipe[1]);
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    out_pipe[0] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (out_pipe[0] < 0 || grantpt(out_pipe[0]) != 0 || unlockpt(out_pipe[0]) != 0)
      throw std::runtime_error("run_process: no pseudo-terminal");
    out_pipe[1] = open(ptsname(out_pipe[0]), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (out_pipe[1] < 0) throw std::runtime_error("run_process: no pseudo-terminal");
  }
  int null_fd = options.stdin_from_dev_null ? open("/dev/null", O_RDONLY | O_CLOEXEC) : -1;
  std::vector<std::string> env = child_environment(options);
  // These hold pointers into `command` and `env`, which must stay unchanged until the child has
  // called execve().
  std::vector<char*> argv, envp;
  for (const auto& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  for (const auto& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("run_process: fork failed");
  if (pid == 0)
    exec_child(argv.data(), envp.data(), options, null_fd >= 0 ? null_fd : in_pipe[0], out_pipe[1],
               options.output_to_terminal ? out_pipe[1] : err_pipe[1]);
  setpgid(pid, pid);
  if (options.on_started) options.on_started(static_cast<int>(pid));
  // The parent has to drop its copies of the child's ends: while it held a write end, the reads
  // below would never see the end of the output.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (null_fd >= 0) close(null_fd);

  // SIGPIPE would end the test when the child stops reading its input early.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  sigaction(SIGPIPE, &ignore, &previous);

  RunResult result;
  size_t written = 0;
  int in_fd = in_pipe[1];
  // Closing the write end at once gives a child that reads the pipe an immediate end of file.
  if (options.stdin_from_dev_null || options.stdin_bytes.empty()) {
    close(in_fd);
    in_fd = -1;
  } else {
    // A blocking write of a large input could hang both sides: the child stuck on a full output
    // pipe, the parent stuck on a full input pipe.
    fcntl(in_fd, F_SETFL, O_NONBLOCK);
  }
  int out_fd = out_pipe[0], err_fd = err_pipe[0];
  // One deadline covers the whole run, however often poll() returns.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  char buffer[65536];
  // The loop lasts until both outputs have ended, not until the child exits; a grandchild that
  // still holds a pipe keeps it going up to the deadline.
  while (out_fd >= 0 || err_fd >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) {
      result.timed_out = true;
      // The negative pid addresses the whole process group, so the child's own children in it die
      // too.
      kill(-pid, SIGKILL);
      break;
    }
    pollfd fds[3];
    nfds_t count = 0;
    if (out_fd >= 0) fds[count++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[count++] = {err_fd, POLLIN, 0};
    if (in_fd >= 0) fds[count++] = {in_fd, POLLOUT, 0};
    int ready = poll(fds, count, static_cast<int>(left));
    // After EINTR every revents is still the 0 set above, so the loop below does nothing and the
    // next round polls again with the time left.
    if (ready < 0 && errno != EINTR) break;
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      int fd = fds[i].fd;
      if (fd == in_fd) {
        ssize_t n =
            write(fd, options.stdin_bytes.data() + written, options.stdin_bytes.size() - written);
        if (n > 0) written += static_cast<size_t>(n);
        // A failed write, as when the child has closed its input, ends the feeding but not the
        // run.
        if (n < 0 || written == options.stdin_bytes.size()) {
          close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      ssize_t n = read(fd, buffer, sizeof buffer);
      std::string& sink = fd == out_fd ? result.out : result.err;
      // A pipe ends with a read of 0. A pseudo-terminal on Linux ends with an error once its last
      // user has closed it, so both count as the end.
      if (n > 0) {
        sink.append(buffer, static_cast<size_t>(n));
      } else {
        close(fd);
        (fd == out_fd ? out_fd : err_fd) = -1;
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
  if (out_fd >= 0) close(out_fd);
  if (err_fd >= 0) close(err_fd);

  int status = 0;
  // Waiting also reaps the child, after a kill as well, so a timed-out run normally reports
  // SIGKILL in `signal`.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  sigaction(SIGPIPE, &previous, nullptr);
  if (WIFEXITED(status)) {
    result.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

}  // namespace testsupport
