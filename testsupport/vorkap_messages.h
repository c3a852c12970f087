// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// VORKAP's messages as the platform under test writes them: UTF-8 on POSIX, code page 852
// bytes on Win32. The texts live in vorkap_messages.txt beside this file, by name.

#include <string>

#include "platform.h"

namespace testsupport {

// The message of that name; a name the file lacks fails the test that asks.
std::string vorkap_message(const std::string& name);
// The message as its reader sees it, in UTF-8, whatever bytes the platform writes.
std::string vorkap_text(const std::string& name);
// The message followed by `tail` and the line end: one line of VORKAP's standard output.
std::string vorkap_line(const std::string& name, const std::string& tail = "");
// The same line where it reports a failure (a fatal error, a repository or a package that
// failed): on the platform's stream for those.
Shown vorkap_problem(const std::string& name, const std::string& tail = "");
// The line under a failure's that says why: the message and `tail`, indented by two blanks,
// on the failure's stream.
Shown vorkap_cause(const std::string& name, const std::string& tail = "");

}  // namespace testsupport
