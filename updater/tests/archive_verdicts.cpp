// SPDX-License-Identifier: GPL-2.0-or-later
// Prints the archive check's verdict on each file named, one line each: the verdict's number,
// the file's CRC-32 when it is a complete archive (else 0), and the member the verdict names.
// Built once per inflater.
#include <cstdio>

#include "archive.h"

int main(int argc, char** argv) {
  for (int n = 1; n < argc; ++n) {
    const ArchiveCheck check = check_archive(argv[n]);
    std::printf("%d %08x %s\n", static_cast<int>(check.verdict), check.complete() ? check.crc : 0u,
                check.member.c_str());
  }
  return 0;
}
