// SPDX-License-Identifier: GPL-2.0-or-later
// Prints the archive check's verdict on each file named, one line each: 1 and the file's
// CRC-32 when it is a complete archive, 0 when not. Built once per inflater.
#include <cstdio>

#include "archive.h"

int main(int argc, char** argv) {
  for (int n = 1; n < argc; ++n) {
    const ArchiveCheck check = check_archive(argv[n]);
    std::printf("%d %08x\n", check.complete ? 1 : 0, check.complete ? check.crc : 0u);
  }
  return 0;
}
