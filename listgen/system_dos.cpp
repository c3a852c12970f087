// TANDEL's system layer for DOS: a .COM program in real mode (code from g++ -m16, so a 386
// or later), reaching the system through INT 21h alone. The image is linked by dos/com.ld;
// the program segment prefix lies at offset 0 of the one segment, the heap runs from the end
// of the image up to a reserve below the stack.
#include "dos/int21.h"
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
constexpr unsigned short environment_limit = 0x8000;

using dos::call_dos;
using dos::offset_of;
using dos::Registers;

unsigned short handle_of(sys::File file) {
  return static_cast<unsigned short>(file);
}

unsigned short clamp_count(unsigned long count) {
  return static_cast<unsigned short>(count > 0x8000 ? 0x8000 : count);
}

// --- memory: a stack of blocks, each behind a two-byte record of its length, so that the
// newest block can be given back.
unsigned char* heap_top;
unsigned char* heap_limit;

// The one message this layer writes itself: memory ran out before the core could say so.
[[noreturn]] void out_of_memory() {
  static const char message[] = "Ni dovolj spomina";
  sys::write_standard_error(reinterpret_cast<const unsigned char*>(message), sizeof message - 1);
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
  if (copy == nullptr) out_of_memory();
  char* out = copy;
  while (from < to) *out++ = static_cast<char>(far_byte(segment, from++));
  *out = 0;
  return copy;
}

bool find(unsigned short function, const char* pattern, sys::SearchRecord& record) {
  Registers dta{0x1A00, 0, 0, offset_of(record.area)};
  call_dos(dta);
  Registers r{function, 0, 0, offset_of(pattern)};
  bool found = call_dos(r);
  record.name = reinterpret_cast<const char*>(record.area + 30);
  return found;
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
  if (size > 0xF000) return nullptr;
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

File create_file(const char* path) {
  Registers r{0x3C00, 0, 0, offset_of(path)};
  if (!call_dos(r)) return no_file;
  return r.ax;
}

File open_file(const char* path) {
  Registers r{0x3D00, 0, 0, offset_of(path)};
  if (!call_dos(r)) return no_file;
  return r.ax;
}

void seek_file(File file, unsigned long offset) {
  Registers r{0x4200, handle_of(file), static_cast<unsigned short>(offset >> 16),
              static_cast<unsigned short>(offset)};
  call_dos(r);
}

long read_file(File file, unsigned char* buffer, unsigned long size) {
  Registers r{0x3F00, handle_of(file), clamp_count(size), offset_of(buffer)};
  if (!call_dos(r)) return -1;
  return r.ax;
}

bool write_file(File file, const unsigned char* bytes, unsigned long count) {
  while (count > 0) {
    Registers r{0x4000, handle_of(file), clamp_count(count), offset_of(bytes)};
    if (!call_dos(r) || r.ax == 0) return false;  // a full disk
    bytes += r.ax;
    count -= r.ax;
  }
  return true;
}

void close_file(File file) {
  Registers r{0x3E00, handle_of(file), 0, 0};
  call_dos(r);
}

void write_standard_error(const unsigned char* bytes, unsigned long count) {
  write_file(2, bytes, count);
}

bool find_first(const char* pattern, SearchRecord& record) {
  return find(0x4E00, pattern, record);
}

bool find_next(SearchRecord& record) {
  return find(0x4F00, nullptr, record);
}

[[noreturn]] void exit_process(int status) {
  asm volatile("int $0x21" : : "a"(static_cast<unsigned short>(0x4C00 | (status & 0xFF))));
  __builtin_unreachable();
}

}  // namespace sys

extern "C" [[noreturn]] void dos_too_little_memory() {
  out_of_memory();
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
