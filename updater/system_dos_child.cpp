// SPDX-License-Identifier: GPL-2.0-or-later
// Wget on DOS: started with EXEC (INT 21h 4B00h) by its full path, in the memory that start-up
// gave back, and waited for; how it ended comes from INT 21h 4Dh.
#include <span>
#include <string>
#include <string_view>

#include <memory>

#include "../dos/int21.h"
#include "../dos/psp.h"
#include "system_child.h"
#include "system_dos.h"
#include "system_start.h"

extern "C" {
extern unsigned short dos_psp_segment;
}

// EXEC may leave SS and SP as the child left them; they are kept in the code segment, the
// one that EXEC returns to as it was.
asm(R"(
    .text
exec_saved_ss:
    .word 0
exec_saved_esp:
    .long 0
)");

namespace sys {
namespace {

using dos::call_dos;
using dos::offset_of;
using dos::Registers;
using dos_system::data_segment;

// A command tail holds at most 126 bytes between its length byte and its carriage return.
constexpr std::size_t longest_tail = 126;
// Arguments that do not fit go into this file in the current folder, which the run holds
// locked; a DJGPP program such as FreeDOS's Wget reads its arguments from a file that its
// command tail names as @FILE: the tail is then this, and the file's name is in it.
const char response_tail[] = " @vorkap.rsp";
const char* const response_file = response_tail + 2;
constexpr unsigned short ended_by_control_c = 1;

// One argument as DJGPP's start-up splits a command line: blanks kept inside double quotes,
// a backslash before a quote standing for the quote.
void append_argument(std::string& line, const std::string& argument) {
  line += ' ';
  if (!argument.empty() && argument.find_first_of(" \t\"'") == std::string::npos) {
    line += argument;
    return;
  }
  line += '"';
  for (char c : argument) {
    if (c == '"') line += '\\';
    line += c;
  }
  line += '"';
}

bool write_response_file(const std::string& words) {
  Registers create{0x3C00, 0, 0, offset_of(response_file)};
  if (!call_dos(create)) return false;
  const unsigned short handle = create.ax;
  Registers write{0x4000, handle, static_cast<unsigned short>(words.size()),
                  offset_of(words.data())};
  const bool written = call_dos(write) && write.ax == words.size();
  close_file(handle);
  return written;
}

// The child's environment, when it is to lack a variable of this program's: a copy without
// it. DOS takes an environment by its segment: the copy starts a paragraph of the data
// segment.
struct ChildEnvironment {
  std::unique_ptr<unsigned char[]> bytes;
  unsigned short segment = 0;  // 0: the child gets a copy of this program's own
};

ChildEnvironment environment_for_child(const char* withheld) {
  ChildEnvironment child;
  const unsigned short segment = dos::environment_segment_of(dos_psp_segment);
  unsigned short value = 0;
  unsigned short value_end = 0;
  if (!dos::find_environment_value(segment, withheld, value, value_end)) return child;
  // Its name's start: before the value, its "=" and its name (a constant, whose length the
  // compiler knows: the run-time has no strlen).
  const auto start = static_cast<unsigned short>(value - 1 - __builtin_strlen(withheld));
  const unsigned short end = dos_system::end_of_environment_strings(segment);
  child.bytes = std::make_unique_for_overwrite<unsigned char[]>(end + 1u + 15u);
  const unsigned short first = (offset_of(child.bytes.get()) + 15u) & ~15u;
  unsigned char* out = child.bytes.get() + (first - offset_of(child.bytes.get()));
  for (unsigned short at = 0; at < end; ++at)
    if (at < start || at > value_end) *out++ = dos::far_byte(segment, at);
  *out = 0;
  child.segment = static_cast<unsigned short>(data_segment() + first / 16u);
  return child;
}

// Runs the program with the command tail; false when DOS could not start it.
bool execute(const std::string& program, const unsigned char* tail, const char* withheld) {
  const ChildEnvironment environment = environment_for_child(withheld);
  dos::ExecBlock block{
      environment.segment, offset_of(tail), data_segment(), 0x5C, dos_psp_segment, 0x6C,
      dos_psp_segment};
  // EXEC keeps no register of the caller's but CS and IP: every one is an output here.
  unsigned short ax = 0x4B00;
  unsigned long program_offset = offset_of(program.c_str());
  unsigned long block_offset = offset_of(&block);
  bool carry;
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%ds\n\t"
      "movw %%ss, %%cs:exec_saved_ss\n\t"
      "movl %%esp, %%cs:exec_saved_esp\n\t"
      "int $0x21\n\t"
      "movw %%cs:exec_saved_ss, %%ss\n\t"
      "movl %%cs:exec_saved_esp, %%esp\n\t"
      "popw %%ds\n\t"
      "pushw %%ds\n\t"
      "popw %%es\n\t"
      "popl %%ebp"
      : "=@ccc"(carry), "+a"(ax), "+d"(program_offset), "+b"(block_offset)
      :
      : "memory", "ecx", "esi", "edi");
  return !carry;
}

}  // namespace

// Not cloned for the one name it is given, so that the link's optimisation puts it into its
// one caller: 144 bytes less.
[[gnu::noclone]] ChildOutcome run_child(const std::string& program,
                                        std::span<const std::string> arguments,
                                        const char* withheld) {
  ChildOutcome outcome;
  std::string words;
  for (const std::string& argument : arguments) append_argument(words, argument);
  const bool by_file = words.size() > longest_tail;
  // A Ctrl-C from here on waits until the response file is gone again; one before Wget starts
  // starts no Wget.
  dos_system::defer_interrupt();
  const bool written = !by_file || write_response_file(words.substr(1));
  const std::string_view passed = by_file ? std::string_view(response_tail) : words;
  unsigned char tail[longest_tail + 2];
  tail[0] = static_cast<unsigned char>(passed.size());
  for (std::size_t n = 0; n < passed.size(); ++n)
    tail[n + 1] = static_cast<unsigned char>(passed[n]);
  tail[passed.size() + 1] = '\r';
  dos_system::give_back_read_ahead();
  const bool started =
      written && !dos_system::interrupt_waiting() && execute(program, tail, withheld);
  dos_system::look_for_interrupt();
  if (by_file) delete_file(response_file);
  dos_system::end_if_interrupted();
  if (!started) return outcome;
  Registers ended{0x4D00, 0, 0, 0};
  call_dos(ended);
  if (ended.ax >> 8 == ended_by_control_c) exit_process(dos_system::interrupted_status);
  outcome.kind = ChildOutcome::Kind::exited;
  outcome.exit_status = ended.ax & 0xFF;
  return outcome;
}

}  // namespace sys
