// SPDX-License-Identifier: GPL-2.0-or-later
// LAUNCH.COM, the DOS test suite's runner: DOSBox's shell neither redirects standard error nor
// shows a program's exit status, so this does both.
//
//   LAUNCH [/M:paragraphs] [/F:handles] [/L:] [/T:name] errfile statusfile program
//          [arguments...]
//
// runs program with the rest of the command tail exactly as typed, its standard error
// (handle 2) going to errfile, and writes the exit status it ended with, in decimal, to
// statusfile ("exec failed N" when DOS could not start it). With /M: (hexadecimal), all
// but that many paragraphs of free memory are taken first, so that the program is loaded
// into a block of about that size: a .COM so loaded has less than its 64 KiB segment. With
// /F: (hexadecimal), every file handle but that many is taken, on NUL; the program inherits
// the rest, so its opens fail once they are used up. With /L: the program gets a copy of the
// environment whose variable names are in lower case, as the shell never makes them. With
// /T: the program's command tail is a blank and the value of the environment variable name
// (at most 125 bytes) instead: FreeCOM runs no command whose own tail holds more than 125
// bytes, so a long tail for the program leaves no room for LAUNCH's words.

#include "com_start.h"
#include "int21.h"
#include "psp.h"

extern "C" {
unsigned long launch_saved_esp;
}

namespace {

using dos::call_dos;
using dos::code_segment;
using dos::exit_with;
using dos::far_byte;
using dos::is_blank;
using dos::offset_of;
using dos::Registers;

// Our own command tail, taken apart: the options, the three leading words (zero-terminated)
// and the child's command tail (a length byte, the bytes after the program word, a carriage
// return).
char error_path[128];
char status_path[128];
char program_path[128];
char option[128];
unsigned short memory_paragraphs;  // 0: no /M:
bool limit_handles;
bool lower_case_names;
unsigned short free_handles;
unsigned short held_handles[256];
unsigned held_count;
unsigned char child_tail[130];
char tail_variable[128];  // /T:'s name; empty: no /T:

dos::ExecBlock exec_block;

unsigned take_word(const unsigned char* tail, unsigned length, unsigned at, char* word) {
  while (at < length && is_blank(tail[at])) ++at;
  while (at < length && !is_blank(tail[at])) *word++ = static_cast<char>(tail[at++]);
  *word = 0;
  return at;
}

unsigned short hexadecimal(const char* digits) {
  unsigned short value = 0;
  for (; *digits != 0; ++digits) {
    char c = *digits;
    unsigned digit = c >= '0' && c <= '9'   ? static_cast<unsigned>(c - '0')
                     : c >= 'A' && c <= 'F' ? static_cast<unsigned>(c - 'A' + 10)
                     : c >= 'a' && c <= 'f' ? static_cast<unsigned>(c - 'a' + 10)
                                            : 0;
    value = static_cast<unsigned short>(value * 16 + digit);
  }
  return value;
}

void split_own_tail() {
  unsigned length = dos_psp[0x80];
  const unsigned char* tail = dos_psp + 0x81;
  while (length > 0 && tail[length - 1] == '\r') --length;
  if (length > 127) length = 127;
  unsigned at = take_word(tail, length, 0, option);
  while (option[0] == '/' && option[1] != 0 && option[2] == ':') {
    if (option[1] == 'M') memory_paragraphs = hexadecimal(option + 3);
    if (option[1] == 'F') {
      limit_handles = true;
      free_handles = hexadecimal(option + 3);
    }
    if (option[1] == 'L') lower_case_names = true;
    if (option[1] == 'T')
      for (unsigned i = 3; i < sizeof option; ++i) tail_variable[i - 3] = option[i];
    at = take_word(tail, length, at, option);
  }
  for (unsigned i = 0; i < sizeof option; ++i) error_path[i] = option[i];
  at = take_word(tail, length, at, status_path);
  at = take_word(tail, length, at, program_path);
  unsigned count = 0;
  // A .COM's code segment is its prefix's.
  const unsigned short environment = dos::environment_segment_of(code_segment());
  unsigned short from = 0;
  unsigned short to = 0;
  if (tail_variable[0] == 0) {
    while (at < length) child_tail[1 + count++] = tail[at++];
  } else if (dos::find_environment_value(environment, tail_variable, from, to)) {
    child_tail[1 + count++] = ' ';
    while (from < to && count < 126) child_tail[1 + count++] = far_byte(environment, from++);
  }
  child_tail[0] = static_cast<unsigned char>(count);
  child_tail[1 + count] = '\r';
}

// EXEC may leave every register changed, the stack included, so the stack pointer is kept
// in memory reached through CS, the one segment register that comes back as it was.
// Gives the DOS error code when the program could not be started, 0 when it ran.
unsigned short exec_program() {
  bool carry;
  unsigned short ax = 0x4B00;
  unsigned short dx = offset_of(program_path);
  unsigned short bx = offset_of(&exec_block);
  asm volatile(
      "pushl %%ebp\n\t"
      "movl %%esp, %%cs:launch_saved_esp\n\t"
      "int $0x21\n\t"
      "movw %%cs, %%bx\n\t"
      "movw %%bx, %%ds\n\t"
      "movw %%bx, %%es\n\t"
      "movw %%bx, %%ss\n\t"
      "movl %%cs:launch_saved_esp, %%esp\n\t"
      "popl %%ebp"
      : "=@ccc"(carry), "+a"(ax), "+d"(dx), "+b"(bx)
      :
      : "memory", "ecx", "esi", "edi");
  return carry ? ax : 0;
}

void put_far_byte(unsigned short segment, unsigned short offset, unsigned char byte) {
  asm volatile("movw %0, %%fs\n\tmovb %2, %%fs:(%%bx)"
               :
               : "r"(segment), "b"(offset), "q"(byte)
               : "memory");
}

// A copy of our environment, names lower-cased; 0 when there is no room for it.
unsigned short lower_case_environment() {
  unsigned short from = static_cast<unsigned short>(dos_psp[0x2C] | dos_psp[0x2D] << 8);
  unsigned short size = 0;
  while (size < 0x7FFE && (far_byte(from, size) != 0 || far_byte(from, size + 1u) != 0)) ++size;
  size = static_cast<unsigned short>(size + 2);
  Registers allocate{0x4800, static_cast<unsigned short>((size + 15u) / 16), 0, 0};
  if (!call_dos(allocate)) return 0;
  bool in_name = true;
  for (unsigned short at = 0; at < size; ++at) {
    unsigned char c = far_byte(from, at);
    if (c == '=') in_name = false;
    if (c == 0) in_name = true;
    if (in_name) c = ascii_lower(c);
    put_far_byte(allocate.ax, at, c);
  }
  return allocate.ax;
}

void hold_handles() {
  static const char nul[] = "NUL";
  for (;;) {
    Registers open{0x3D00, 0, 0, offset_of(nul)};
    if (!call_dos(open) || held_count == sizeof held_handles / sizeof held_handles[0]) break;
    held_handles[held_count++] = open.ax;
  }
  for (unsigned i = 0; i < free_handles && held_count > 0; ++i) {
    Registers close{0x3E00, held_handles[--held_count], 0, 0};
    call_dos(close);
  }
}

void release_handles() {
  while (held_count > 0) {
    Registers close{0x3E00, held_handles[--held_count], 0, 0};
    call_dos(close);
  }
}

void write_text(unsigned short handle, const char* text) {
  unsigned short count = 0;
  while (text[count] != 0) ++count;
  Registers r{0x4000, handle, count, offset_of(text)};
  call_dos(r);
}

void write_decimal(unsigned short handle, unsigned value) {
  char digits[6];
  char* p = digits + sizeof digits - 1;
  *p = 0;
  do {
    *--p = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  write_text(handle, p);
}

// DOS loads a .COM into the largest free block: take the front of it, leave the rest.
void leave_free(unsigned short paragraphs) {
  Registers probe{0x4800, 0xFFFF, 0, 0};
  call_dos(probe);  // fails, and tells the largest block's size
  if (probe.bx <= paragraphs + 1u) return;
  Registers take{0x4800, static_cast<unsigned short>(probe.bx - paragraphs - 1), 0, 0};
  call_dos(take);
}

}  // namespace

extern "C" [[noreturn]] void dos_too_little_memory() {
  dos::exit_with(1);
}

extern "C" [[noreturn]] void dos_start() {
  split_own_tail();
  // Give DOS back all but our own 64 KiB, so that the child has somewhere to load.
  Registers shrink{0x4A00, 0x1000, 0, 0};
  call_dos(shrink);
  if (lower_case_names) exec_block.environment = lower_case_environment();
  if (memory_paragraphs != 0) leave_free(memory_paragraphs);

  Registers create{0x3C00, 0, 0, offset_of(error_path)};
  if (!call_dos(create)) exit_with(2);
  unsigned short error_file = create.ax;
  Registers duplicate{0x4500, 2, 0, 0};
  call_dos(duplicate);
  unsigned short saved_error = duplicate.ax;
  Registers redirect{0x4600, error_file, 2, 0};
  call_dos(redirect);
  Registers close_error{0x3E00, error_file, 0, 0};
  call_dos(close_error);

  unsigned short segment = code_segment();
  exec_block.tail_offset = offset_of(child_tail);
  exec_block.tail_segment = segment;
  exec_block.fcb1_offset = 0x5C;
  exec_block.fcb1_segment = segment;
  exec_block.fcb2_offset = 0x6C;
  exec_block.fcb2_segment = segment;
  if (limit_handles) hold_handles();
  unsigned short exec_error = exec_program();
  release_handles();
  bool started = exec_error == 0;

  Registers restore{0x4600, saved_error, 2, 0};
  call_dos(restore);
  Registers close_saved{0x3E00, saved_error, 0, 0};
  call_dos(close_saved);

  Registers status_file{0x3C00, 0, 0, offset_of(status_path)};
  if (!call_dos(status_file)) exit_with(3);
  if (started) {
    Registers return_code{0x4D00, 0, 0, 0};
    call_dos(return_code);
    write_decimal(status_file.ax, return_code.ax & 0xFFu);
  } else {
    write_text(status_file.ax, "exec failed ");
    write_decimal(status_file.ax, exec_error);
  }
  Registers close_status{0x3E00, status_file.ax, 0, 0};
  call_dos(close_status);
  exit_with(started ? 0 : 4);
}
