#pragma once
// VORKAP's system.h over memory, for the fuzz targets: files are a map of names to bytes,
// the standard output is a string, reads come in chunks of a chosen size (so that every
// buffer boundary of the readers gets crossed), a child program is a function of the
// target, and the end of the program is an exception that the target catches.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "system.h"

namespace memory_system {

// Thrown by sys::exit_process.
struct ProgramExit {
  int status;
};
// Thrown by sys::read_standard_input once the answer bytes are used up, instead of
// reporting their end (which the answer reader keeps for the rest of the process).
struct AnswersUsedUp {};

// Every file, by its path.
std::map<std::string, std::string>& files();
std::string& output();
// Bytes one read may deliver at most (at least 1).
void set_read_chunk(std::size_t bytes);
// The answer reader keeps its buffer from run to run, and a read that throws leaves the
// last block in it as if unread. So the last byte of the answers (which must be a line end)
// is always delivered alone, and set_answers first lets the reader take that stale line end
// (or, in a fresh process, one of its own) before the new bytes.
void set_answers(std::string bytes_ending_in_line_end);
using Child = std::function<sys::ChildOutcome(const std::string& program,
                                              const std::vector<std::string>& arguments)>;
void set_child(Child child);

// The program's arguments (from 1) and environment.
void set_arguments(std::vector<std::string> arguments);
void set_environment(std::map<std::string, std::string> environment);

// Forgets every file, the output, the arguments, the environment and the child (not the
// answers: see set_answers), and sets the program's file slots and catalogue back to their
// start.
void reset();

}  // namespace memory_system
