// The POSIX side of system.h.
#include "system.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace sys {
namespace {

std::vector<std::string> arguments;

// Unicode code points of the code page 852 bytes 128 to 255.
constexpr char32_t cp852_upper_half[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7, 0x0142, 0x00EB, 0x0150, 0x0151,
    0x00EE, 0x0179, 0x00C4, 0x0106, 0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x0104, 0x0105, 0x017D, 0x017E, 0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A, 0x015E, 0x2563, 0x2551, 0x2557,
    0x255D, 0x017B, 0x017C, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x0111, 0x0110, 0x010E, 0x00CB,
    0x010F, 0x0147, 0x00CD, 0x00CE, 0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161, 0x0154, 0x00DA, 0x0155, 0x0170,
    0x00FD, 0x00DD, 0x0163, 0x00B4, 0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,
};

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

// FIFOs opened by path and not read yet, and those closed so, kept for their next open.
struct Stream {
  std::string path;
  int fd;
};
std::vector<Stream> unread_streams;
std::vector<Stream> parked_streams;

std::vector<Stream>::iterator stream_of(std::vector<Stream>& streams, int fd) {
  return std::find_if(streams.begin(), streams.end(),
                      [fd](const Stream& stream) { return stream.fd == fd; });
}

int take_parked_stream(const std::string& path) {
  auto parked = std::find_if(parked_streams.begin(), parked_streams.end(),
                             [&path](const Stream& stream) { return stream.path == path; });
  if (parked == parked_streams.end()) return -1;
  const int fd = parked->fd;
  parked_streams.erase(parked);
  unread_streams.push_back({path, fd});
  return fd;
}

}  // namespace

const char directory_separator = '/';

void start_up(int argc, char** argv) {
  arguments.assign(argv, argv + argc);
  // Ignored SIGCHLD, inherited from a parent, would have the kernel reap every child before
  // its exit status can be read, and every download would count as failed.
  std::signal(SIGCHLD, SIG_DFL);
  // SIGINT keeps its default action: the console interrupt ends the process at once,
  // and the foreground child, in the same process group, gets it too.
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

void write_standard_output(const std::string& bytes) {
  const char* next = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = write(STDOUT_FILENO, next, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nobody reads the output any more; nothing else can be done
    next += n;
    left -= static_cast<size_t>(n);
  }
}

std::string argument(int n) {
  if (n < 0 || static_cast<size_t>(n) >= arguments.size()) return {};
  return arguments[static_cast<size_t>(n)];
}

std::string environment_value(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value == nullptr ? std::string() : std::string(value);
}

File open_file(const std::string& path) {
  if (path.empty()) return no_file;
  if (int parked = take_parked_stream(path); parked >= 0) return parked;
  // Non-blocking so that opening a FIFO without a writer cannot hang; reads block again.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return no_file;
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return no_file;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (S_ISFIFO(info.st_mode)) unread_streams.push_back({path, fd});
  return fd;
}

std::int64_t read_file(File file, unsigned char* buffer, std::int64_t size) {
  for (;;) {
    ssize_t n = read(descriptor(file), buffer, static_cast<size_t>(size));
    if (n < 0 && errno == EINTR) continue;
    if (n > 0 && !unread_streams.empty()) {
      auto stream = stream_of(unread_streams, descriptor(file));
      if (stream != unread_streams.end()) unread_streams.erase(stream);
    }
    return n;
  }
}

std::int64_t file_size(File file) {
  struct stat info {};
  if (fstat(descriptor(file), &info) != 0) return 0;
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return stream_size;
  return S_ISREG(info.st_mode) ? static_cast<std::int64_t>(info.st_size) : 0;
}

void close_file(File file) {
  if (file == no_file) return;
  auto stream = stream_of(unread_streams, descriptor(file));
  if (stream != unread_streams.end()) {
    parked_streams.push_back(*stream);
    unread_streams.erase(stream);
    return;
  }
  close(descriptor(file));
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

bool read_console_line(std::string& line) {
  line.clear();
  // The answer is read in canonical mode with echo, whatever an earlier program left set.
  termios saved{};
  bool have_saved = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (have_saved) {
    termios wanted = saved;
    wanted.c_lflag |= ICANON | ECHO;
    tcsetattr(STDIN_FILENO, TCSANOW, &wanted);
  }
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
  if (have_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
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
    outcome.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.kind = ChildOutcome::Kind::killed;
    outcome.status = WTERMSIG(status);
  }
  return outcome;
}

void exit_process(int status) {
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace sys
