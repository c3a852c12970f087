// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The download tool: one URL into one file, by the program vorkap.cfg names.

#include <string>

// The tool's exit status: 0 when the document was written to the output file; any other
// value is a failure, -1 when the tool could not be started.
int run_download(const std::string& url, const std::string& output_path);

// The cause line under a download's failure: Wget's exit status with its number and, for the
// statuses Wget documents, in words; then the URL asked for.
void print_download_cause(int status, const std::string& url);
