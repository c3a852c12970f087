// SPDX-License-Identifier: GPL-2.0-or-later
// The POSIX side of system.h.
#include "system_files.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <vector>

#include "../codepage/cp852.h"

extern char** environ;

namespace sys {
namespace {

std::vector<std::string> arguments;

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
const char* const readme_path = DOC_FOLDER_TEXT "README.md";
const char* const licence_path = DOC_FOLDER_TEXT "copyright";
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

std::string shown_path(const std::string& path) {
  return path;
}

std::string path_from_text(const std::string& text) {
  return text;
}

std::string message_bytes(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    char utf8[3];
    if (byte < 0x80)
      out += c;
    else
      out.append(utf8, cp852::encode_utf8(cp852::upper_half[byte - 0x80], utf8));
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
  // Non-blocking so that opening a FIFO without a writer cannot hang; reads block again
  // (a regular file's reads never wait, so its descriptor is left as it is).
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return no_file;
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return no_file;
  }
  if (!S_ISREG(info.st_mode)) fcntl(fd, F_SETFL, 0);  // O_NONBLOCK was its one status flag
  return fd;
}

namespace {

// A FIFO that no writer has opened since it was opened here reads as ended, though its text
// is still to come (a list whose writer starts after the run). Poll tells the two apart: it
// reports nothing for such a FIFO until a writer opens it (then its data or, once the writer
// has gone, a hang-up), while every other source that reads as ended reports at once. True
// when a writer has come since, so that a read is worth another try.
bool waited_for_first_writer(int fd) {
  pollfd polled{fd, POLLIN, 0};
  if (poll(&polled, 1, 0) != 0) return false;
  while (poll(&polled, 1, -1) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace

FileOffset read_file(File file, unsigned char* buffer, FileOffset size) {
  for (;;) {
    ssize_t n = read(descriptor(file), buffer, static_cast<size_t>(size));
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 && waited_for_first_writer(descriptor(file))) continue;
    return n;
  }
}

bool seek_file(File file, FileOffset offset) {
  return lseek(descriptor(file), static_cast<off_t>(offset), SEEK_SET) == offset;
}

FileOffset file_size(File file) {
  struct stat info {};
  if (fstat(descriptor(file), &info) != 0) return 0;
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return stream_size;
  return S_ISREG(info.st_mode) ? static_cast<FileOffset>(info.st_size) : 0;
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

namespace {

// Where the answers are read: standard input, or the controlling terminal in its place.
int answer_input = STDIN_FILENO;

}  // namespace

bool is_standard_input(const std::string& path) {
  struct stat file {
  }, input{};
  return stat(path.c_str(), &file) == 0 && fstat(STDIN_FILENO, &input) == 0 &&
         file.st_dev == input.st_dev && file.st_ino == input.st_ino;
}

bool take_answers_from_terminal() {
  const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) return false;
  answer_input = terminal;
  return true;
}

bool standard_input_is_console() {
  return isatty(answer_input) == 1;
}

namespace {

// The terminal's settings from before the question, for the signal handlers to put back,
// and the question's own, for them to set again when the run goes on.
termios terminal_before_answer{};
termios terminal_for_answer{};

extern "C" void restore_terminal_and_end(int signal_number) {
  tcsetattr(answer_input, TCSANOW, &terminal_before_answer);
  // SA_RESETHAND has made the action the default again; SA_NODEFER lets it act at once.
  raise(signal_number);
}

extern "C" void set_answer_terminal(int) {
  tcsetattr(answer_input, TCSANOW, &terminal_for_answer);
}

// Ctrl-Z at the question: the terminal goes back as it was while the run is stopped; the
// shell may put settings of its own on it then, so the question's are set again on `fg`.
extern "C" void restore_terminal_and_stop(int signal_number) {
  tcsetattr(answer_input, TCSANOW, &terminal_before_answer);
  raise(signal_number);  // SA_RESETHAND and SA_NODEFER: the run stops here
  struct sigaction again {};
  again.sa_handler = restore_terminal_and_stop;
  again.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
  sigemptyset(&again.sa_mask);
  sigaction(signal_number, &again, nullptr);
  set_answer_terminal(0);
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

// While the answer is read, a signal that ends the run (an interrupt, SIGTERM, the terminal
// hanging up) puts the terminal back before it ends the run as it always would, and a stop
// puts it back until the run goes on; a signal the parent had ignored stays ignored.
struct InterruptRestoresTerminal {
  struct Handled {
    int signal;
    void (*handler)(int);
    int flags;
  };
  static constexpr int ending = static_cast<int>(SA_RESETHAND | SA_NODEFER);
  static constexpr Handled handled[] = {
      {SIGINT, restore_terminal_and_end, ending},   {SIGQUIT, restore_terminal_and_end, ending},
      {SIGTERM, restore_terminal_and_end, ending},  {SIGHUP, restore_terminal_and_end, ending},
      {SIGTSTP, restore_terminal_and_stop, ending}, {SIGCONT, set_answer_terminal, 0},
  };
  static constexpr int count = static_cast<int>(std::size(handled));
  struct sigaction before[count] = {};
  InterruptRestoresTerminal() {
    for (int n = 0; n < count; ++n) {
      struct sigaction action {};
      action.sa_handler = handled[n].handler;
      action.sa_flags = handled[n].flags;
      sigemptyset(&action.sa_mask);
      sigaction(handled[n].signal, nullptr, &before[n]);
      if (before[n].sa_handler != SIG_IGN) sigaction(handled[n].signal, &action, nullptr);
    }
  }
  ~InterruptRestoresTerminal() {
    for (int n = 0; n < count; ++n) sigaction(handled[n].signal, &before[n], nullptr);
  }
  InterruptRestoresTerminal(const InterruptRestoresTerminal&) = delete;
  InterruptRestoresTerminal& operator=(const InterruptRestoresTerminal&) = delete;
};

// The line, and whether it ended with the LF that Enter gives.
bool read_terminal_line(std::string& line, bool& line_end_echoed) {
  bool got_line = false;
  for (;;) {
    char c = 0;
    ssize_t n = read(answer_input, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got_line = true;
    if (c == '\n') {
      line_end_echoed = true;
      break;
    }
    line += c;
  }
  return got_line;
}

}  // namespace

bool read_console_line(std::string& line, bool& line_end_echoed) {
  line.clear();
  line_end_echoed = false;
  if (tcgetattr(answer_input, &terminal_before_answer) != 0)
    return read_terminal_line(line, line_end_echoed);
  terminal_for_answer = answer_settings(terminal_before_answer);
  InterruptRestoresTerminal interrupt_restores_terminal;
  tcsetattr(answer_input, TCSANOW, &terminal_for_answer);
  const bool got_line = read_terminal_line(line, line_end_echoed);
  tcsetattr(answer_input, TCSANOW, &terminal_before_answer);
  return got_line;
}

bool standard_output_is_console() {
  return isatty(STDOUT_FILENO) == 1;
}

void write_answer_console(const std::string& bytes) {
  const int mode = fcntl(answer_input, F_GETFL);
  if (mode >= 0 && (mode & O_ACCMODE) != O_RDONLY) {
    write_all(answer_input, bytes);
    return;
  }
  // A terminal opened for reading alone: the same terminal, opened anew by its name.
  const char* name = ttyname(answer_input);
  const int terminal = name == nullptr ? -1 : open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) return;
  write_all(terminal, bytes);
  close(terminal);
}

FileOffset read_standard_input(unsigned char* buffer, FileOffset size) {
  for (;;) {
    ssize_t n = read(answer_input, buffer, static_cast<size_t>(size));
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

ChildOutcome run_child(const std::string& program, std::span<const std::string> args) {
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

namespace {

// The folder's second lock, which needs no right on the folder at all: a socket bound to a
// name of its identity in the abstract namespace, which the system drops with the process.
// Every run takes it, so a run that cannot open the folder (written to but not read) is
// still kept apart from every other. False when the name is taken; `taken` tells whether
// the lock is held.
bool bind_identity_socket(const struct stat& info, bool& taken) {
  taken = false;
  const int socket_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_fd < 0) return true;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path begins with a NUL byte: a name in no folder.
  const int length = std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1,
                                   "vorkap-%llx-%llx", static_cast<unsigned long long>(info.st_dev),
                                   static_cast<unsigned long long>(info.st_ino));
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 +
                                           static_cast<std::size_t>(length));
  if (bind(socket_fd, reinterpret_cast<const sockaddr*>(&address), size) == 0) {
    taken = true;
    return true;
  }
  const bool in_use = errno == EADDRINUSE;
  close(socket_fd);
  return !in_use;
}

}  // namespace

FolderLock lock_folder(const std::string& folder) {
  struct stat info {};
  const std::string path = folder.empty() ? "." : folder;
  if (stat(path.c_str(), &info) != 0)
    return errno == ENOENT || errno == ENOTDIR ? FolderLock::missing : FolderLock::not_lockable;
  if (!S_ISDIR(info.st_mode)) return FolderLock::missing;
  // A second lock of a folder this process holds would conflict with its own.
  if (is_held(info)) return FolderLock::held;
  bool socket_taken = false;
  if (!bind_identity_socket(info, socket_taken)) return FolderLock::busy;
  // The folder itself is the lock, so nothing is left in it; the descriptor stays open until
  // the process ends, and no child inherits it.
  bool folder_locked = false;
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      folder_locked = true;
    } else {
      const bool busy = errno == EWOULDBLOCK;
      close(fd);
      if (busy) return FolderLock::busy;
    }
  }
  if (!folder_locked && !socket_taken) return FolderLock::not_lockable;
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
