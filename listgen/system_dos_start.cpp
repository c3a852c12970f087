// SPDX-License-Identifier: GPL-2.0-or-later
// TANDEL's start-up, memory and environment on DOS: a .COM program in real mode (code from
// g++ -m16, so a 386 or later), reaching the system through INT 21h alone. The image is
// linked by dos/com.ld; the program segment prefix lies at offset 0 of the one segment, the
// heap runs from the end of the image up to a reserve below the stack. Files are in
// system_dos_files.cpp, the directory search in system_dos_search.cpp.
#include "../dos/com_start.h"
#include "../dos/int21.h"
#include "../dos/psp.h"
#include "../dos/vectors.h"
#include "messages.h"
#include "platform_facts.h"
#include "startup.h"
#include "system.h"

extern "C" {
extern unsigned char dos_image_end[];
}

namespace {

// What stays free for the stack below the place where start-up found it.
constexpr unsigned long stack_reserve = 4096;
// The largest block one allocation may ask for: the heap and the stack share the one 64 KiB
// segment, and sizes beyond this could wrap the 16-bit offsets.
constexpr unsigned long largest_block = 0xF000;

using dos::call_dos;
using dos::offset_of;
using dos::Registers;

// --- memory: a stack of blocks, each behind a two-byte record of its length, so that the
// newest block can be given back.
unsigned char* heap_top;
unsigned char* heap_limit;

// Memory ran out before the core started (the program's block is too small for its zeroed
// data and a little stack): nothing of the core may run yet, so the message goes out here.
[[noreturn]] void too_little_memory_to_start() {
  // The table of texts is constant data, which needs nothing set up.
  const char* const text = message_text(Message::out_of_memory);
  unsigned long length = 0;
  while (text[length] != 0) ++length;
  sys::write_standard_error(reinterpret_cast<const unsigned char*>(text), length);
  sys::exit_process(1);
}

// A write-protected or not-ready drive fails the call that met it (dos/vectors.h), for the
// run; the handler that was there goes back at its end.
dos::Vector critical_error_before;

// --- the command tail, split into words in a copy of the layer's own (quotes removed).
const char* argument_words[65];
char argument_bytes[130];

// --- the environment, in the segment whose number the prefix holds at 2Ch.
unsigned short environment_segment() {
  return static_cast<unsigned short>(dos_psp[0x2C] | dos_psp[0x2D] << 8);
}

const char* copy_from_environment(unsigned short segment, unsigned short from, unsigned short to) {
  auto* copy = static_cast<char*>(sys::allocate(to - from + 1u));
  if (copy == nullptr) tandel_out_of_memory();
  char* out = copy;
  while (from < to) *out++ = static_cast<char>(dos::far_byte(segment, from++));
  *out = 0;
  return copy;
}

}  // namespace

namespace sys {

const char directory_separator = platform_facts::dos.directory_separator;
const char* const line_end = platform_facts::dos.line_end;
const bool messages_end_lines = platform_facts::dos.tandel_messages_end_lines;
const bool takes_posix_options = platform_facts::dos.takes_posix_options;
const bool takes_help_options = platform_facts::dos.takes_help_options;
const char* const readme_path = platform_facts::dos.readme_path;
const char* const licence_path = platform_facts::dos.licence_path;

char reported_switch_character() {
  Registers r{0x3700, 0, 0, 0};
  call_dos(r);
  auto status = static_cast<unsigned char>(r.ax);
  auto character = static_cast<unsigned char>(r.dx);
  if (status != 0 || character == 0xFF) return 0;
  return static_cast<char>(character);
}

const char* environment_value(const char* name) {
  unsigned short from = 0;
  unsigned short to = 0;
  if (!dos::find_environment_value(environment_segment(), name, from, to)) return nullptr;
  return copy_from_environment(environment_segment(), from, to);
}

void* allocate(unsigned long size) {
  if (size > largest_block) return nullptr;
  unsigned long need = ((size + 1) & ~1ul) + 2;
  unsigned long room =
      heap_limit > heap_top ? static_cast<unsigned long>(heap_limit - heap_top) : 0;
  if (need > room) return nullptr;
  heap_top[0] = static_cast<unsigned char>(need);
  heap_top[1] = static_cast<unsigned char>(need >> 8);
  unsigned char* block = heap_top + 2;
  heap_top += need;
  return block;
}

void release(void* block) {
  if (block == nullptr) return;
  unsigned char* start = static_cast<unsigned char*>(block) - 2;
  unsigned need = start[0] | start[1] << 8u;
  if (start + need == heap_top) heap_top = start;
}

const char* message_bytes(const char* cp852) {
  return cp852;
}

const char* shown_path(const char* path) {
  return path;
}

[[noreturn]] void exit_process(int status) {
  if (critical_error_before.segment != 0)
    dos::set_interrupt_vector(dos::critical_error_interrupt, critical_error_before);
  asm volatile("int $0x21" : : "a"(static_cast<unsigned short>(0x4C00 | (status & 0xFF))));
  __builtin_unreachable();
}

}  // namespace sys

extern "C" [[noreturn]] void dos_too_little_memory() {
  too_little_memory_to_start();
}

extern "C" [[noreturn]] void dos_start() {
  critical_error_before = dos::hold_critical_errors();
  unsigned char near_the_stack_top;
  heap_top = dos_image_end + (offset_of(dos_image_end) & 1u);
  unsigned long stack_top = offset_of(&near_the_stack_top);
  heap_limit = stack_top > offset_of(heap_top) + stack_reserve ? &near_the_stack_top - stack_reserve
                                                               : heap_top;
  int count =
      dos::split_command_tail(dos_psp + 0x81, dos_psp[0x80], argument_bytes, argument_words);
  sys::exit_process(tandel_main(count, argument_words));
}
