// SPDX-License-Identifier: GPL-2.0-or-later
// Files, folders and their locks on POSIX.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "platform_facts.h"
#include "system_files.h"

namespace sys {
namespace {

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

}  // namespace

const std::size_t read_block_size = 1 << 16;
const char directory_separator = platform_facts::posix.directory_separator;

bool download_folder_too_long(const std::string&) {
  return false;
}

bool takes_package_file_name(const std::string&) {
  return true;
}

std::string path_from_text(const std::string& text) {
  return text;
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

bool is_standard_input(const std::string& path) {
  struct stat file {
  }, input{};
  return stat(path.c_str(), &file) == 0 && fstat(STDIN_FILENO, &input) == 0 &&
         file.st_dev == input.st_dev && file.st_ino == input.st_ino;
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

}  // namespace sys
