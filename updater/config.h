// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The configuration file vorkap.cfg: the repository list and the download tool's path.

#include <string>

inline constexpr int max_repositories = 10;

void read_configuration();

int repository_count();
// Repository n, from 1 to repository_count(); it ends in "/". The empty text for another n.
const std::string& repository_url(int n);
const std::string& download_tool_path();
