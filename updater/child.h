// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Running another program and waiting for it.

#include <span>
#include <string>

// The child's exit status; -1 when it cannot be started; a non-zero failure (128 plus the
// signal) when a signal ended it.
int run_program(const std::string& program, std::span<const std::string> arguments);
