// SPDX-License-Identifier: GPL-2.0-or-later
#include "download.h"

#include "child.h"
#include "config.h"

int run_download(const std::string& url, const std::string& output_path) {
  // Three arguments whatever blanks they hold; -O is joined to the path as the tool expects.
  const std::string arguments[] = {url, "-q", "-O" + output_path};
  return run_program(download_tool_path(), arguments);
}
