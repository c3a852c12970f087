// SPDX-License-Identifier: GPL-2.0-or-later
// The POSIX side of system.h.
#include "system.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "cp852.h"

extern char** environ;

namespace sys {
namespace {

std::vector<std::string> arguments;

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

int descriptor(File file) {
  return static_cast<int>(file);
}

// A folder this process holds a lock on, known by its identity, whatever the spelling.
struct HeldFolder {
  dev_t device;
  ino_t inode;
};
std::vector<HeldFolder> held_folders;

bool is_held(const struct stat& folder) {
  for (const HeldFolder& held : held_folders)
    if (held.device == folder.st_dev && held.inode == folder.st_ino) return true;
  return false;
}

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

const std::size_t read_block_size = 1 << 16;
const std::size_t longest_download_folder = 0;
const char directory_separator = '/';
const char* const line_end = "\n";
const bool problems_on_standard_error = true;
const bool takes_posix_options = true;
const bool needs_temp = false;
const bool console_shows_utf8 = true;

void start_up(int argc, char** argv) {
  occupy_standard_descriptors();
  arguments.assign(argv, argv + argc);
  // Ignored SIGCHLD, inherited from a parent, would have the kernel reap every child before
  // its exit status can be read, and every download would count as failed.
  std::signal(SIGCHLD, SIG_DFL);
  // SIGINT keeps its default action: the console interrupt ends the process at once,
  // and the foreground child, in the same process group, gets it too.
}

bool takes_package_file_name(const std::string&) {
  return true;
}

std::string message_bytes(const std::string& cp852) {
  std::string out;
  out.reserve(cp852.size() + cp852.size() / 4);
  for (char c : cp852) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80)
      out += c;
    else
      append_utf8(out, cp852_upper_half[byte - 0x80]);
  }
  return out;
}

namespace {

void write_all(int fd, const std::string& bytes) {
  const char* next = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = write(fd, next, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nobody reads the output any more; nothing else can be done
    next += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

void write_standard_output(const std::string& bytes) {
  write_all(STDOUT_FILENO, bytes);
}

void write_standard_error(const std::string& bytes) {
  write_all(STDERR_FILENO, bytes);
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

File open_file(const std::string& path) {
  if (path.empty()) return no_file;
  // Non-blocking so that opening a FIFO without a writer cannot hang; reads block again.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return no_file;
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return no_file;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::int64_t read_file(File file, unsigned char* buffer, std::int64_t size) {
  for (;;) {
    ssize_t n = read(descriptor(file), buffer, static_cast<size_t>(size));
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

bool seek_file(File file, std::int64_t offset) {
  return lseek(descriptor(file), static_cast<off_t>(offset), SEEK_SET) == offset;
}

std::int64_t file_size(File file) {
  struct stat info {};
  if (fstat(descriptor(file), &info) != 0) return 0;
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return stream_size;
  return S_ISREG(info.st_mode) ? static_cast<std::int64_t>(info.st_size) : 0;
}

void close_file(File file) {
  if (file != no_file) close(descriptor(file));
}

bool delete_file(const std::string& path) {
  return !path.empty() && unlink(path.c_str()) == 0;
}

bool replace_file(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

bool standard_input_is_console() {
  return isatty(STDIN_FILENO) == 1;
}

namespace {

// The terminal's settings from before the question, for the interrupt handler to put back.
termios terminal_before_answer{};

extern "C" void restore_terminal_and_end(int signal_number) {
  tcsetattr(STDIN_FILENO, TCSANOW, &terminal_before_answer);
  // SA_RESETHAND has made the action the default again; SA_NODEFER lets it act at once.
  raise(signal_number);
}

// The settings a typed answer needs, whatever an earlier program left: the line edited by
// the terminal and echoed, Enter (CR) ending it, the echoed line end starting a new line,
// and Ctrl-C and Ctrl-\ interrupting.
termios answer_settings(termios settings) {
  settings.c_iflag |= ICRNL;
  settings.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR);
  settings.c_oflag |= OPOST | ONLCR;
  settings.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG;
  return settings;
}

// While the answer is read, an interrupt puts the terminal back before it ends the run as
// it always would; an interrupt the parent had ignored stays ignored.
struct InterruptRestoresTerminal {
  static constexpr int signals[] = {SIGINT, SIGQUIT};
  struct sigaction before[2] = {};
  InterruptRestoresTerminal() {
    struct sigaction restore {};
    restore.sa_handler = restore_terminal_and_end;
    restore.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    sigemptyset(&restore.sa_mask);
    for (int n = 0; n < 2; ++n) {
      sigaction(signals[n], nullptr, &before[n]);
      if (before[n].sa_handler != SIG_IGN) sigaction(signals[n], &restore, nullptr);
    }
  }
  ~InterruptRestoresTerminal() {
    for (int n = 0; n < 2; ++n) sigaction(signals[n], &before[n], nullptr);
  }
  InterruptRestoresTerminal(const InterruptRestoresTerminal&) = delete;
  InterruptRestoresTerminal& operator=(const InterruptRestoresTerminal&) = delete;
};

bool read_terminal_line(std::string& line) {
  bool got_line = false;
  for (;;) {
    char c = 0;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got_line = true;
    if (c == '\n') break;
    line += c;
  }
  return got_line;
}

}  // namespace

bool read_console_line(std::string& line, bool& line_end_echoed) {
  line.clear();
  line_end_echoed = false;
  if (tcgetattr(STDIN_FILENO, &terminal_before_answer) != 0) return read_terminal_line(line);
  InterruptRestoresTerminal interrupt_restores_terminal;
  const termios wanted = answer_settings(terminal_before_answer);
  tcsetattr(STDIN_FILENO, TCSANOW, &wanted);
  const bool got_line = read_terminal_line(line);
  tcsetattr(STDIN_FILENO, TCSANOW, &terminal_before_answer);
  return got_line;
}

std::int64_t read_standard_input(unsigned char* buffer, std::int64_t size) {
  for (;;) {
    ssize_t n = read(STDIN_FILENO, buffer, static_cast<size_t>(size));
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

ChildOutcome run_child(const std::string& program, const std::vector<std::string>& args) {
  ChildOutcome outcome;
  if (program.empty()) return outcome;

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  // With POSIXLY_CORRECT set, wget stops reading options at the URL that comes first.
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "POSIXLY_CORRECT=", 16) != 0) envp.push_back(*entry);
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

FolderLock lock_folder(const std::string& folder) {
  // The folder itself is the lock, so nothing is left in it; the descriptor stays open until
  // the process ends, and no child inherits it.
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return FolderLock::not_lockable;
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    close(fd);
    return FolderLock::not_lockable;
  }
  // A second open of a folder this process holds would conflict with its own lock.
  if (is_held(info)) {
    close(fd);
    return FolderLock::held;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    close(fd);
    return busy ? FolderLock::busy : FolderLock::not_lockable;
  }
  held_folders.push_back({info.st_dev, info.st_ino});
  return FolderLock::held;
}

void exit_process(int status) {
  std::fflush(nullptr);
  _exit(status);
}

void on_uncaught_exception(void (*end)()) {
  std::set_terminate(end);
}

}  // namespace sys
