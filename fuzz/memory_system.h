// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// VORKAP's platform headers (system_*.h) over memory, for the fuzz targets: files are a map
// of names to bytes, the standard output is a string, reads come in chunks of a chosen size
// (so that every buffer boundary of the readers gets crossed), a child program is a function
// of the target, and the end of the program is an exception that the target catches.

#include <cstddef>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "system_child.h"

namespace memory_system {

// Thrown by sys::exit_process.
struct ProgramExit {
  int status;
};

// Every file, by its path.
std::map<std::string, std::string>& files();
std::string& output();
// Bytes one read may deliver at most (at least 1).
void set_read_chunk(std::size_t bytes);
// The bytes of the redirected standard input; after them it reports its end.
void set_standard_input(std::string bytes);
using Child = std::function<sys::ChildOutcome(const std::string& program,
                                              std::span<const std::string> arguments)>;
void set_child(Child child);

// The program's arguments (from 1) and environment.
void set_arguments(std::vector<std::string> arguments);
void set_environment(std::map<std::string, std::string> environment);

// Puts the platform and every module of the program back as at the start of a process:
// no file, open or on disk, no catalogue, no output, arguments, environment, standard input or
// child, and the answer reader back at the start of its input.
void reset();

}  // namespace memory_system
