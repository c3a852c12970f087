// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// TANDEL's messages for its black-box suites, from the one table of them in
// testsupport/tandel_messages.txt (which the DOS suite reads too).

#include <string>

#include "platform.h"

namespace testsupport::tandel {

// The bytes TANDEL writes on the platform under test for its message `name` (the names of
// the table: usage, dosdir_not_set, cannot_open, ...) followed by `tail`, with the line end
// the platform puts after a message. An unknown name fails the test.
std::string message(const std::string& name, const std::string& tail = "");
// The same message with its cause: `tail`, then a line end and, indented by two blanks, the
// message `cause` (access_denied, path_not_found, disk_full, write_protected).
std::string message_with_cause(const std::string& name, const std::string& tail,
                               const std::string& cause);
// The bytes of the message alone, for one that is the tail of another.
std::string message_part(const std::string& name);
// The message's text as the table holds it: UTF-8, line ends as line feeds, with the version
// and the release's paths of `platform` (the one under test unless named) filled in.
std::string message_text(const std::string& name, Platform platform = platform_under_test());

}  // namespace testsupport::tandel
