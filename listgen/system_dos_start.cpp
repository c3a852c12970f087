// SPDX-License-Identifier: GPL-2.0-or-later
// TANDEL's start-up, memory and environment on DOS: a .COM program in real mode (code from
// g++ -m16, so a 386 or later), reaching the system through INT 21h alone. The image is
// linked by dos/com.ld; the program segment prefix lies at offset 0 of the one segment, the
// heap runs from the end of the image up to a reserve below the stack. Files and the
// directory search are in system_dos_files.cpp.
#include "dos/int21.h"
#include "messages.h"
#include "system.h"

extern "C" {
extern unsigned char dos_psp[256];
extern unsigned char dos_bss_start[];
extern unsigned char dos_bss_end[];
extern unsigned char dos_image_end[];
[[noreturn]] void dos_start();
[[noreturn]] void dos_too_little_memory();
}

// DOS enters a .COM at offset 100h with CS=DS=ES=SS, but says nothing of the upper halves of
// the 32-bit registers that -m16 code addresses with, nor of the memory behind the image. SP
// starts near the top of the segment even where DOS gave the program a smaller block (DOSBox
// does so), so the stack is moved below the end of the block that the prefix names at 2.
// A block too small for the zeroed data and a little stack ends the program at once.
asm(R"(
    .section .start, "ax", @progbits
    .globl _start
_start:
    cld
    movw dos_psp+2, %ax
    movw %cs, %bx
    subw %bx, %ax
    cmpw $0x1000, %ax
    jae 1f
    shlw $4, %ax
    movw %ax, %sp
1:
    movzwl %sp, %esp
    xorl %ebp, %ebp
    cmpl $dos_bss_end+256, %esp
    jb 2f
    movw $dos_bss_start, %di
    movw $dos_bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    calll dos_start
2:
    calll dos_too_little_memory
    .text
)");

namespace {

// What stays free for the stack below the place where start-up found it.
constexpr unsigned long stack_reserve = 4096;
// The environment block is searched no further than this offset of its segment.
constexpr unsigned short environment_limit = 0x8000;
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
  unsigned long length = 0;
  while (messages::out_of_memory[length] != 0) ++length;
  sys::write_standard_error(reinterpret_cast<const unsigned char*>(messages::out_of_memory),
                            length);
  sys::exit_process(1);
}

// --- the command tail, split into words in a copy of the layer's own (quotes removed).
const char* argument_words[65];
char argument_bytes[130];

bool is_blank(unsigned char c) {
  return c == ' ' || c == '\t';
}

int split_command_tail() {
  unsigned length = dos_psp[0x80];
  if (length > 127) length = 127;
  const unsigned char* tail = dos_psp + 0x81;
  char* out = argument_bytes;
  int count = 0;
  unsigned i = 0;
  for (;;) {
    while (i < length && is_blank(tail[i])) ++i;
    if (i >= length || tail[i] == '\r') break;
    argument_words[count++] = out;
    bool quoted = false;
    for (; i < length && tail[i] != '\r' && (quoted || !is_blank(tail[i])); ++i) {
      if (tail[i] == '"') {
        quoted = !quoted;
      } else {
        *out++ = static_cast<char>(tail[i]);
      }
    }
    *out++ = 0;
  }
  argument_words[count] = nullptr;
  return count;
}

// --- the environment, in the segment whose number the prefix holds at 2Ch.
unsigned char far_byte(unsigned short segment, unsigned short offset) {
  unsigned char byte;
  asm volatile("movw %1, %%fs\n\tmovb %%fs:(%%bx), %0" : "=q"(byte) : "r"(segment), "b"(offset));
  return byte;
}

unsigned short environment_segment() {
  return static_cast<unsigned short>(dos_psp[0x2C] | dos_psp[0x2D] << 8);
}

unsigned char upper_case(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

unsigned short end_of_string(unsigned short segment, unsigned short at) {
  while (at < environment_limit && far_byte(segment, at) != 0) ++at;
  return at;
}

const char* copy_from_environment(unsigned short segment, unsigned short from, unsigned short to) {
  auto* copy = static_cast<char*>(sys::allocate(to - from + 1u));
  if (copy == nullptr) tandel_out_of_memory();
  char* out = copy;
  while (from < to) *out++ = static_cast<char>(far_byte(segment, from++));
  *out = 0;
  return copy;
}

}  // namespace

namespace sys {

const char directory_separator = '\\';

char reported_switch_character() {
  Registers r{0x3700, 0, 0, 0};
  call_dos(r);
  auto status = static_cast<unsigned char>(r.ax);
  auto character = static_cast<unsigned char>(r.dx);
  if (status != 0 || character == 0xFF) return 0;
  return static_cast<char>(character);
}

const char* environment_value(const char* name) {
  unsigned short segment = environment_segment();
  if (segment == 0) return nullptr;
  unsigned short at = 0;
  while (at < environment_limit && far_byte(segment, at) != 0) {
    unsigned short p = at;
    const char* n = name;
    while (*n != 0 &&
           upper_case(far_byte(segment, p)) == upper_case(static_cast<unsigned char>(*n))) {
      ++p;
      ++n;
    }
    bool match = *n == 0 && far_byte(segment, p) == '=';
    unsigned short end = end_of_string(segment, p);
    if (match) return copy_from_environment(segment, static_cast<unsigned short>(p + 1), end);
    at = static_cast<unsigned short>(end + 1);
  }
  return nullptr;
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

[[noreturn]] void exit_process(int status) {
  asm volatile("int $0x21" : : "a"(static_cast<unsigned short>(0x4C00 | (status & 0xFF))));
  __builtin_unreachable();
}

}  // namespace sys

extern "C" [[noreturn]] void dos_too_little_memory() {
  too_little_memory_to_start();
}

extern "C" [[noreturn]] void dos_start() {
  unsigned char near_the_stack_top;
  heap_top = dos_image_end + (offset_of(dos_image_end) & 1u);
  unsigned long stack_top = offset_of(&near_the_stack_top);
  heap_limit = stack_top > offset_of(heap_top) + stack_reserve ? &near_the_stack_top - stack_reserve
                                                               : heap_top;
  int count = split_command_tail();
  sys::exit_process(tandel_main(count, argument_words));
}

// The compiler may call these for copies and clearing even in freestanding code; they are
// written as string instructions so that it cannot turn their own loops back into calls.
extern "C" {

void* memcpy(void* to, const void* from, __SIZE_TYPE__ count) {
  void* result = to;
  asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
  return result;
}

void* memmove(void* to, const void* from, __SIZE_TYPE__ count) {
  if (to <= from || count == 0) return memcpy(to, from, count);
  void* result = to;
  unsigned char* last_to = static_cast<unsigned char*>(to) + count - 1;
  const unsigned char* last_from = static_cast<const unsigned char*>(from) + count - 1;
  asm volatile("std\n\trep movsb\n\tcld"
               : "+D"(last_to), "+S"(last_from), "+c"(count)
               :
               : "memory");
  return result;
}

void* memset(void* to, int byte, __SIZE_TYPE__ count) {
  void* result = to;
  asm volatile("rep stosb" : "+D"(to), "+c"(count) : "a"(byte) : "memory");
  return result;
}

int memcmp(const void* a, const void* b, __SIZE_TYPE__ count) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (__SIZE_TYPE__ i = 0; i < count; ++i) {
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  }
  return 0;
}

}  // extern "C"
