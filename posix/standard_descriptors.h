// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What both programs' POSIX start-up does first. A standard descriptor that the parent left
// closed would be the next file opened: VORKAP would read its package list as the answers or
// write its output into vorkap.cfg, and TANDEL's messages to standard error would land in its
// list. /dev/null takes each free one before anything is opened, so that closed input reads
// as ended and closed output goes nowhere. Included by path by each program's
// system_posix_start.cpp alone.

#include <fcntl.h>
#include <unistd.h>

inline void occupy_standard_descriptors() {
  for (;;) {
    const int fd = open("/dev/null", O_RDWR);
    if (fd < 0) return;
    if (fd > STDERR_FILENO) {
      close(fd);
      return;
    }
  }
}
