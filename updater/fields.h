// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The one line field reader that the configuration, index and list readers share. It keeps
// no state: each reader holds its own line and position and names its separator at each call.

#include <cstddef>
#include <string_view>

// The field of `line` that begins at byte `at` (from 0), up to the next `separator` or the
// end of the line. `at` moves past the separator, or to the end of the line when there is
// none, so that the rest of the line after the field is line.substr(at); at the end every
// field is empty.
std::string_view split_field(std::string_view line, char separator, std::size_t& at);
