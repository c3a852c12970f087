// SPDX-License-Identifier: GPL-2.0-or-later
// Files and standard error on Linux and other POSIX systems.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "system.h"

namespace {

// Wraps POSIX descriptor calls, a File being the descriptor itself or no_file. Opens, reads and
// writes interrupted by a signal are retried. Failures come back as no_file, -1 or false, and the
// reason stays only in errno until last_failure translates it.
bool write_all(int fd, const unsigned char* bytes, unsigned long count) {
  while (count != 0) {
    ssize_t written = write(fd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    // A write may take only part: if 60 of 100 bytes went out, the next round sends the other 40.
    bytes += written;
    count -= static_cast<unsigned long>(written);
  }
  return true;
}

}  // namespace

namespace sys {

const unsigned long read_size = 32768;

Failure last_failure() {
  // A later failing call, close_file included, can overwrite errno, so ask straight after the
  // failure.
  switch (errno) {
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return Failure::access_denied;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return Failure::path_not_found;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return Failure::disk_full;
    case EROFS:
      return Failure::write_protected;
    default:
      return Failure::unknown;
  }
}

File create_file(const char* path) {
  int fd;
  do fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  return fd < 0 ? no_file : fd;
}

long read_file(File file, unsigned long long offset, unsigned char* buffer, unsigned long size) {
  ssize_t got;
  // pread leaves the descriptor's own position alone, so reads may come in any order; a short
  // count is returned as it is.
  do got = pread(static_cast<int>(file), buffer, size, static_cast<off_t>(offset));
  while (got < 0 && errno == EINTR);
  return static_cast<long>(got);
}

bool write_file(File file, const unsigned char* bytes, unsigned long count) {
  return write_all(static_cast<int>(file), bytes, count);
}

void close_file(File file) {
  close(static_cast<int>(file));
}

void write_standard_output(const unsigned char* bytes, unsigned long count) {
  write_all(STDOUT_FILENO, bytes, count);
}

void write_standard_error(const unsigned char* bytes, unsigned long count) {
  write_all(STDERR_FILENO, bytes, count);
}

}  // namespace sys
