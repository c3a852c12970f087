// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The exit statuses of a run, and the one way to stop on a problem it cannot go on from.
// Every stage may stop here; nothing here knows the stages.

#include <string>

inline constexpr int exit_complete = 0;
inline constexpr int exit_fatal = 1;
inline constexpr int exit_incomplete = 2;  // an index or an archive was not fetched

// Closes every file, prints the message as one problem line, ends with exit_fatal.
[[noreturn]] void fatal_error(const std::string& message);
// The fatal error of a run whose memory ran out: the new handler, and the catalogue where
// its tables cannot grow.
[[noreturn]] void out_of_memory();
