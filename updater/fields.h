// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The one line field reader that the configuration, index and list readers share in
// turn: a current line, a position in it (from 1) and a separator byte.

#include <cstddef>
#include <string>
#include <string_view>

#include "text.h"

void set_field_separator(char separator);
// Makes `line` the current line, with the position at 1.
void start_field_line(std::string line);
// The text up to the next separator (or the end of the line); the position moves past it.
std::string next_field();
// The unread rest of the current line, from the position to the end.
std::string rest_of_field_line();
Position field_position();

// The field reader's rule without its state: the field of `line` that begins at byte `at`
// (from 0), up to the next `separator` or the end of the line. `at` moves past the
// separator, or to the end of the line when there is none; at the end every field is empty.
std::string_view split_field(std::string_view line, char separator, std::size_t& at);
