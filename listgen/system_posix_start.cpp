// SPDX-License-Identifier: GPL-2.0-or-later
// TANDEL's start-up, environment, memory and messages on Linux and other POSIX systems.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "system.h"

extern char** environ;

namespace {

// UTF-8 for the bytes 128 to 255 of code page 852.
const char* const cp852_upper_half[128] = {
    "\xc3\x87",     "\xc3\xbc",     "\xc3\xa9",     "\xc3\xa2",     "\xc3\xa4",     "\xc5\xaf",
    "\xc4\x87",     "\xc3\xa7",     "\xc5\x82",     "\xc3\xab",     "\xc5\x90",     "\xc5\x91",
    "\xc3\xae",     "\xc5\xb9",     "\xc3\x84",     "\xc4\x86",     "\xc3\x89",     "\xc4\xb9",
    "\xc4\xba",     "\xc3\xb4",     "\xc3\xb6",     "\xc4\xbd",     "\xc4\xbe",     "\xc5\x9a",
    "\xc5\x9b",     "\xc3\x96",     "\xc3\x9c",     "\xc5\xa4",     "\xc5\xa5",     "\xc5\x81",
    "\xc3\x97",     "\xc4\x8d",     "\xc3\xa1",     "\xc3\xad",     "\xc3\xb3",     "\xc3\xba",
    "\xc4\x84",     "\xc4\x85",     "\xc5\xbd",     "\xc5\xbe",     "\xc4\x98",     "\xc4\x99",
    "\xc2\xac",     "\xc5\xba",     "\xc4\x8c",     "\xc5\x9f",     "\xc2\xab",     "\xc2\xbb",
    "\xe2\x96\x91", "\xe2\x96\x92", "\xe2\x96\x93", "\xe2\x94\x82", "\xe2\x94\xa4", "\xc3\x81",
    "\xc3\x82",     "\xc4\x9a",     "\xc5\x9e",     "\xe2\x95\xa3", "\xe2\x95\x91", "\xe2\x95\x97",
    "\xe2\x95\x9d", "\xc5\xbb",     "\xc5\xbc",     "\xe2\x94\x90", "\xe2\x94\x94", "\xe2\x94\xb4",
    "\xe2\x94\xac", "\xe2\x94\x9c", "\xe2\x94\x80", "\xe2\x94\xbc", "\xc4\x82",     "\xc4\x83",
    "\xe2\x95\x9a", "\xe2\x95\x94", "\xe2\x95\xa9", "\xe2\x95\xa6", "\xe2\x95\xa0", "\xe2\x95\x90",
    "\xe2\x95\xac", "\xc2\xa4",     "\xc4\x91",     "\xc4\x90",     "\xc4\x8e",     "\xc3\x8b",
    "\xc4\x8f",     "\xc5\x87",     "\xc3\x8d",     "\xc3\x8e",     "\xc4\x9b",     "\xe2\x94\x98",
    "\xe2\x94\x8c", "\xe2\x96\x88", "\xe2\x96\x84", "\xc5\xa2",     "\xc5\xae",     "\xe2\x96\x80",
    "\xc3\x93",     "\xc3\x9f",     "\xc3\x94",     "\xc5\x83",     "\xc5\x84",     "\xc5\x88",
    "\xc5\xa0",     "\xc5\xa1",     "\xc5\x94",     "\xc3\x9a",     "\xc5\x95",     "\xc5\xb0",
    "\xc3\xbd",     "\xc3\x9d",     "\xc5\xa3",     "\xc2\xb4",     "\xc2\xad",     "\xcb\x9d",
    "\xcb\x9b",     "\xcb\x87",     "\xcb\x98",     "\xc2\xa7",     "\xc3\xb7",     "\xc2\xb8",
    "\xc2\xb0",     "\xc2\xa8",     "\xcb\x99",     "\xc5\xb1",     "\xc5\x98",     "\xc5\x99",
    "\xe2\x96\xa0", "\xc2\xa0",
};

bool same_name_ignoring_case(const char* a, const char* b, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Started with standard error closed, TANDEL would get descriptor 2 for its list, and a
// message written to standard error would land in the list. /dev/null takes the free ones.
void occupy_standard_descriptors() {
  for (;;) {
    int fd = open("/dev/null", O_RDWR);
    if (fd < 0) return;
    if (fd > STDERR_FILENO) {
      close(fd);
      return;
    }
  }
}

}  // namespace

namespace sys {

const char directory_separator = '/';
const char* const line_end = "\n";
const bool messages_end_lines = true;
const bool takes_posix_options = true;

char reported_switch_character() {
  return 0;
}

const char* environment_value(const char* name) {
  const char* loose_match = nullptr;
  std::size_t length = std::strlen(name);
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const char* eq = std::strchr(*entry, '=');
    if (eq == nullptr || static_cast<std::size_t>(eq - *entry) != length) continue;
    if (std::strncmp(*entry, name, length) == 0) return eq + 1;
    if (loose_match == nullptr && same_name_ignoring_case(*entry, name, length))
      loose_match = eq + 1;
  }
  return loose_match;
}

void* allocate(unsigned long size) {
  return std::malloc(size == 0 ? 1 : size);
}
void release(void* block) {
  std::free(block);
}

const char* message_bytes(const char* cp852) {
  // The messages are few and fixed: each is converted once, into storage of this layer's
  // own, so that the out-of-memory message never needs memory itself.
  struct Converted {
    const char* from;
    const char* to;
  };
  static Converted converted[16];
  static char storage[4096];
  static std::size_t used = 0;
  Converted* free_slot = nullptr;
  for (auto& slot : converted) {
    if (slot.from == cp852) return slot.to;
    if (slot.from == nullptr && free_slot == nullptr) free_slot = &slot;
  }
  std::size_t size = 1;
  for (const char* at = cp852; *at != 0; ++at) {
    unsigned char byte = static_cast<unsigned char>(*at);
    size += byte < 128 ? 1 : std::strlen(cp852_upper_half[byte - 128]);
  }
  if (free_slot == nullptr || size > sizeof storage - used) return cp852;
  char* kept = storage + used;
  char* out = kept;
  for (const char* at = cp852; *at != 0; ++at) {
    unsigned char byte = static_cast<unsigned char>(*at);
    const char* utf8 = byte < 128 ? at : cp852_upper_half[byte - 128];
    std::size_t length = byte < 128 ? 1 : std::strlen(utf8);
    std::memcpy(out, utf8, length);
    out += length;
  }
  *out = 0;
  used += size;
  *free_slot = {cp852, kept};
  return kept;
}

void exit_process(int status) {
  std::exit(status);
}

}  // namespace sys

int main(int argc, char** argv) {
  occupy_standard_descriptors();
  return tandel_main(argc - 1, argv + 1);
}
