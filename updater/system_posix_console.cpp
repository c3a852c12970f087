// SPDX-License-Identifier: GPL-2.0-or-later
// The console and the terminal on POSIX: UTF-8 messages, and the answers typed at the
// terminal with its own editing and echo, or read from standard input.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <iterator>

#include "../codepage/cp852.h"
#include "platform_facts.h"
#include "system_console.h"

namespace sys {

const char* const line_end = platform_facts::posix.line_end;
const bool problems_on_standard_error = platform_facts::posix.problems_on_standard_error;
const bool console_shows_utf8 = platform_facts::posix.messages_in_utf8;

std::string shown_path(const std::string& path) {
  return path;
}

std::string message_bytes(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char c : text) {
    char utf8[3];
    out.append(utf8, cp852::encode_utf8(cp852::code_point(static_cast<unsigned char>(c)), utf8));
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

namespace {

// Where the answers are read: standard input, or the controlling terminal in its place.
int answer_input = STDIN_FILENO;

}  // namespace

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

}  // namespace sys
