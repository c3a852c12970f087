// SPDX-License-Identifier: GPL-2.0-or-later
// VORKAP's start-up, arguments, environment and end on DOS: an MZ .EXE in real mode (code
// from g++ -m16, so a 386 or later) linked by dos/exe.ld, its code in one segment and its
// data, heap and stack in a second of 64 KiB, reaching the system through INT 21h alone.
// The heap and the run-time library the portable code needs are in system_dos_runtime.cpp,
// files and locks in system_dos_files.cpp, the console in system_dos_console.cpp, Wget in
// system_dos_child.cpp.
#include <string>

#include "../dos/inflate_history.h"
#include "../dos/int21.h"
#include "../dos/psp.h"
#include "../dos/vectors.h"
#include "platform_facts.h"
#include "system_dos.h"
#include "system_start.h"

extern "C" {
extern unsigned char dos_bss_start[];
extern unsigned char dos_bss_end[];
using Constructor = void (*)();
extern Constructor dos_init_start[];
extern Constructor dos_init_end[];
// Both are named by the start-up code in asm alone, which the link's optimisation cannot see.
[[gnu::used]] unsigned short dos_psp_segment;
[[noreturn, gnu::used]] void dos_start();
}

// The portable main(), which C++ does not let the program call by its own name.
extern "C" int portable_main(int argc, char** argv) __asm__("main");

// DOS enters with DS and ES on the program segment prefix and SS:SP at the top of the data
// segment (the header says so), and says nothing of the upper halves of the 32-bit
// registers that -m16 code addresses with. -m16 code takes DS, ES and SS for one segment.
asm(R"(
    .section .start, "ax", @progbits
    .globl _start
_start:
    cld
    movw %es, %dx
    movw %ss, %ax
    movw %ax, %ds
    movw %ax, %es
    movzwl %sp, %esp
    xorl %ebp, %ebp
    movw $dos_bss_start, %di
    movw $dos_bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    movw %dx, dos_psp_segment
    calll dos_start
    .text
)");

// INT 23h, Ctrl-C and Ctrl-Break. DOS calls it from within a call of the program that runs:
// while Wget runs, from one of Wget's, on Wget's stack, and the handler then hands over to the
// handler of before the run, which ends Wget; the vector is never changed around EXEC, so no
// moment is left where the other handler would end this program instead. From one of the
// program's own calls it gets that call's registers, so DS may name another segment (a read
// into the block that reads ahead) and ESP's upper half is DOS's: the -m16 code gets DS and
// ES from SS, its stack's segment, and a 16-bit ESP. When the handler returns, DOS makes the
// call again.
asm(R"(
    .text
dos_interrupt_handler:
    pushfw
    pushw %ax
    movw %ss, %ax
    cmpw %cs:dos_interrupt_own_stack, %ax
    popw %ax
    je 1f
    popfw
    ljmpw *%cs:dos_interrupt_before
1:
    popfw
    pushal
    pushw %ds
    pushw %es
    pushw %ss
    popw %ds
    pushw %ss
    popw %es
    movzwl %sp, %esp
    cld
    calll dos_interrupt_pressed
    popw %es
    popw %ds
    popal
    iretw
dos_interrupt_own_stack:
    .word 0
dos_interrupt_before:
    .word 0, 0
)");

extern "C" {
void dos_interrupt_handler();
[[gnu::used]] void dos_interrupt_pressed();
}

namespace {

using dos::far_byte;
using dos::Registers;
using dos_system::data_segment;

constexpr unsigned char interrupt_vector_number = 0x23;
// What the run found and puts back at its end: the two vectors and DOS's BREAK setting.
dos::Vector interrupt_before;
dos::Vector critical_error_before;
unsigned char break_before = 0;
// Set once the run is ending: a Ctrl-C then only lets DOS make its call again.
bool ending = false;
bool interrupt_deferred = false;
bool interrupt_pending = false;

void hold_interrupts() {
  interrupt_before = dos::interrupt_vector(interrupt_vector_number);
  asm volatile(
      "movw %%ss, %%cs:dos_interrupt_own_stack\n\t"
      "movw %w0, %%cs:dos_interrupt_before\n\t"
      "movw %w1, %%cs:dos_interrupt_before+2"
      :
      : "r"(interrupt_before.offset), "r"(interrupt_before.segment)
      : "memory");
  dos::set_interrupt_vector(interrupt_vector_number, dos::code_vector(dos_interrupt_handler));
  critical_error_before = dos::hold_critical_errors();
  Registers get{0x3300, 0, 0, 0};
  dos::call_dos(get);
  break_before = static_cast<unsigned char>(get.dx);
  Registers on{0x3301, 0, 0, 1};
  dos::call_dos(on);
}

void give_back_interrupts() {
  Registers back{0x3301, 0, 0, break_before};
  dos::call_dos(back);
  dos::set_interrupt_vector(dos::critical_error_interrupt, critical_error_before);
  dos::set_interrupt_vector(interrupt_vector_number, interrupt_before);
}

// The words dos_start split the command tail into, which stay where it keeps them.
int argument_word_count = 0;
char** argument_words = nullptr;

unsigned short environment_segment() {
  return dos::environment_segment_of(dos_psp_segment);
}

std::string far_text(unsigned short segment, unsigned short from, unsigned short to) {
  std::string text;
  while (from < to) text += static_cast<char>(far_byte(segment, from++));
  return text;
}

// The program's own path, which DOS 3 and later put after the environment's last string.
std::string program_path() {
  const unsigned short segment = environment_segment();
  if (segment == 0) return {};
  // Past the environment's last zero and a word count of 1.
  const auto at = static_cast<unsigned short>(dos_system::end_of_environment_strings(segment) + 3);
  return far_text(segment, at, dos::end_of_string(segment, at));
}

// The program keeps the memory from its prefix to the end of its data segment and the
// inflater's history after it, and gives the rest back, so that Wget and the DPMI host it
// needs have room.
void shrink_memory_block() {
  auto paragraphs = static_cast<unsigned short>(data_segment() + 0x1000u +
                                                inflate_history::paragraphs - dos_psp_segment);
  asm volatile(
      "movw %%dx, %%es\n\t"
      "int $0x21\n\t"
      "pushw %%ds\n\t"
      "popw %%es"
      : "+b"(paragraphs)
      : "a"(static_cast<unsigned short>(0x4A00)), "d"(dos_psp_segment)
      : "cc", "memory");
}

}  // namespace

namespace sys {

const bool takes_posix_options = platform_facts::dos.takes_posix_options;
const bool takes_help_options = platform_facts::dos.takes_help_options;
const bool needs_temp = platform_facts::dos.needs_temp;
const char* const readme_path = platform_facts::dos.readme_path;
const char* const licence_path = platform_facts::dos.licence_path;

void start_up(int argc, char** argv) {
  argument_word_count = argc;
  argument_words = argv;
}

std::string argument(int n) {
  if (n < 0 || n >= argument_word_count) return {};
  return argument_words[n];
}

int argument_count() {
  return argument_word_count == 0 ? 0 : argument_word_count - 1;
}

std::string environment_value(const std::string& name) {
  unsigned short from = 0;
  unsigned short to = 0;
  if (!dos::find_environment_value(environment_segment(), name.c_str(), from, to)) return {};
  return far_text(environment_segment(), from, to);
}

void exit_process(int status) {
  ending = true;
  dos_system::before_exit();
  give_back_interrupts();
  asm volatile("int $0x21" : : "a"(static_cast<unsigned short>(0x4C00 | (status & 0xFF))));
  __builtin_unreachable();
}

}  // namespace sys

namespace dos_system {

void defer_interrupt() {
  interrupt_deferred = true;
}

void end_if_interrupted() {
  interrupt_deferred = false;
  if (interrupt_pending) sys::exit_process(interrupted_status);
}

bool interrupt_waiting() {
  return interrupt_pending;
}

void look_for_interrupt() {
  // DOS looks for Ctrl-C in every call of 01h to 0Ch (0Bh: is a key waiting), BREAK or not.
  Registers look{0x0B00, 0, 0, 0};
  dos::call_dos(look);
}

}  // namespace dos_system

extern "C" void dos_interrupt_pressed() {
  if (ending) return;
  if (interrupt_deferred) {
    interrupt_pending = true;
    return;
  }
  sys::exit_process(dos_system::interrupted_status);
}

extern "C" [[noreturn, gnu::used]] void dos_start() {
  shrink_memory_block();
  hold_interrupts();
  dos_system::start_heap();
  for (Constructor* constructor = dos_init_start; constructor != dos_init_end; ++constructor)
    (*constructor)();
  unsigned char tail[128];
  for (unsigned short n = 0; n < sizeof tail; ++n) tail[n] = far_byte(dos_psp_segment, 0x81 + n);
  static const char* words[66];
  static char bytes[130];
  // Word 0 is the program's path, as argv[0] is elsewhere.
  static std::string own_path = program_path();
  words[0] = own_path.c_str();
  const int count =
      dos::split_command_tail(tail, far_byte(dos_psp_segment, 0x80), bytes, words + 1);
  sys::exit_process(portable_main(count + 1, const_cast<char**>(words)));
}
