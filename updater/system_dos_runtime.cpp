// SPDX-License-Identifier: GPL-2.0-or-later
// The run-time library of the DOS build, which links no C or C++ library: a heap in the data
// segment behind operator new and delete (and the calloc and free the catalogue takes its
// table from), and the C++ library's entry points for the failures it would throw. Without
// exceptions, each ends the run as an exception nothing catches ends it elsewhere, through
// the handler start-up gives sys::on_uncaught_exception ("Notranja napaka programa"); only
// a heap that has no block left ends it through the new handler ("Ni dovolj pomnilnika").
#include <new>

#include "../dos/int21.h"
#include "system_dos.h"
#include "system_start.h"

extern "C" {
extern unsigned char dos_image_end[];
}

namespace {

// What stays free for the stack below the place where start-up found it.
constexpr unsigned long stack_reserve = 6144;
// Set aside at start and given back when memory runs out, so that the handler can still
// build and print its line.
constexpr unsigned long last_reserve = 512;

// The heap: blocks behind a header of their size (the header included); a free block also
// holds the next free one. The free blocks are kept in the order of their addresses, so that
// a block given back joins its free neighbours.
struct Block {
  unsigned long size;
  Block* next;
};
constexpr unsigned long header_size = sizeof(unsigned long);
constexpr unsigned long smallest_block = sizeof(Block) + 8;
constexpr unsigned long largest_request = 0xF000;

Block* free_blocks;
void* reserve;
std::new_handler handler;
void (*uncaught_end)();  // sys::on_uncaught_exception's

unsigned char* bytes_of(Block* block) {
  return reinterpret_cast<unsigned char*>(block);
}

Block* block_at(unsigned char* place) {
  return reinterpret_cast<Block*>(place);
}

void* allocate(unsigned long size) {
  if (size > largest_request) return nullptr;
  unsigned long need = (size + header_size + 7) & ~7ul;
  if (need < smallest_block) need = smallest_block;
  for (Block** link = &free_blocks; *link != nullptr; link = &(*link)->next) {
    Block* block = *link;
    if (block->size < need) continue;
    if (block->size - need >= smallest_block) {
      Block* rest = block_at(bytes_of(block) + need);
      rest->size = block->size - need;
      rest->next = block->next;
      *link = rest;
      block->size = need;
    } else {
      *link = block->next;
    }
    return bytes_of(block) + header_size;
  }
  return nullptr;
}

// Joins `block` with the free block right after it, when they touch.
void join_next(Block* block) {
  Block* next = block->next;
  if (next != nullptr && bytes_of(block) + block->size == bytes_of(next)) {
    block->size += next->size;
    block->next = next->next;
  }
}

void release(void* memory) {
  if (memory == nullptr) return;
  Block* block = block_at(static_cast<unsigned char*>(memory) - header_size);
  Block* before = nullptr;
  Block* after = free_blocks;
  while (after != nullptr && after < block) {
    before = after;
    after = after->next;
  }
  block->next = after;
  join_next(block);
  if (before == nullptr) {
    free_blocks = block;
  } else {
    before->next = block;
    join_next(before);
  }
}

// Calls `end`, which reports the failure in one line, with the reserve given back for it.
[[noreturn]] void end_through(void (*end)()) {
  if (reserve != nullptr && end != nullptr) {
    release(reserve);
    reserve = nullptr;
    end();
  }
  // Memory ran out again while the handler reported a failure.
  sys::exit_process(1);
}

[[noreturn]] void out_of_memory() {
  end_through(handler);
}

[[noreturn]] void library_failure() {
  end_through(uncaught_end);
}

void* allocate_or_stop(unsigned long size) {
  void* memory = allocate(size);
  if (memory == nullptr) out_of_memory();
  return memory;
}

}  // namespace

namespace dos_system {

void start_heap() {
  unsigned char near_the_stack_top;
  const unsigned long start = (dos::offset_of(dos_image_end) + 7ul) & ~7ul;
  const unsigned long end = (dos::offset_of(&near_the_stack_top) - stack_reserve) & ~7ul;
  free_blocks = block_at(dos_image_end + (start - dos::offset_of(dos_image_end)));
  free_blocks->size = end - start;
  free_blocks->next = nullptr;
  reserve = allocate(last_reserve);
}

}  // namespace dos_system

namespace std {

new_handler set_new_handler(new_handler next) noexcept {
  new_handler before = handler;
  handler = next;
  return before;
}

// What the library throws on a size or a place beyond its limits, not on a heap run out:
// operator new never returns without memory.
void __throw_bad_alloc() {
  library_failure();
}
void __throw_bad_array_new_length() {
  library_failure();
}
void __throw_length_error(const char*) {
  library_failure();
}
void __throw_logic_error(const char*) {
  library_failure();
}
void __throw_out_of_range_fmt(const char*, ...) {
  library_failure();
}

}  // namespace std

namespace sys {

void on_uncaught_exception(void (*end)()) {
  uncaught_end = end;
}

}  // namespace sys

void* operator new(std::size_t size) {
  return allocate_or_stop(size);
}
void* operator new[](std::size_t size) {
  return allocate_or_stop(size);
}
void operator delete(void* memory) noexcept {
  release(memory);
}
void operator delete[](void* memory) noexcept {
  release(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  release(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  release(memory);
}

extern "C" {

void* malloc(std::size_t size) {
  return allocate(size);
}

void* calloc(std::size_t count, std::size_t size) {
  if (size != 0 && count > largest_request / size) return nullptr;
  auto* memory = static_cast<unsigned char*>(allocate(count * size));
  if (memory != nullptr) {
    for (std::size_t n = 0; n < count * size; ++n) memory[n] = 0;
  }
  return memory;
}

void free(void* memory) {
  release(memory);
}

// Static objects are never destroyed: DOS takes all the program's memory back at its end.
int __cxa_atexit(void (*)(void*), void*, void*) {
  return 0;
}
void* __dso_handle;

}  // extern "C"
