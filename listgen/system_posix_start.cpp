// SPDX-License-Identifier: GPL-2.0-or-later
// TANDEL's start-up, environment, memory and messages on Linux and other POSIX systems.

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "../codepage/ascii.h"
#include "../codepage/cp852.h"
#include "../posix/standard_descriptors.h"
#include "platform_facts.h"
#include "startup.h"
#include "system.h"

extern char** environ;

namespace sys {

const char directory_separator = platform_facts::posix.directory_separator;
const char* const line_end = platform_facts::posix.line_end;
const bool messages_end_lines = platform_facts::posix.tandel_messages_end_lines;
const bool takes_posix_options = platform_facts::posix.takes_posix_options;
const bool takes_help_options = platform_facts::posix.takes_help_options;
const char* const readme_path = platform_facts::posix.readme_path;
const char* const licence_path = platform_facts::posix.licence_path;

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
    if (loose_match == nullptr && same_ignoring_ascii_case(*entry, name, length))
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

const char* shown_path(const char* path) {
  return path;
}

const char* message_bytes(const char* text) {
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
    if (slot.from == text) return slot.to;
    if (slot.from == nullptr && free_slot == nullptr) free_slot = &slot;
  }
  // Each byte takes at most 3 in UTF-8.
  if (free_slot == nullptr || 3 * std::strlen(text) + 1 > sizeof storage - used) return text;
  char* kept = storage + used;
  char* out = kept;
  for (const char* at = text; *at != 0; ++at)
    out += cp852::encode_utf8(cp852::code_point(static_cast<unsigned char>(*at)), out);
  *out++ = 0;
  used += static_cast<std::size_t>(out - kept);
  *free_slot = {text, kept};
  return kept;
}

void exit_process(int status) {
  std::exit(status);
}

}  // namespace sys

int main(int argc, char** argv) {
  occupy_standard_descriptors();
  // A message to a pipe that nobody reads must not end TANDEL before fail() keeps the list
  // and gives status 1; the write fails instead, and a list written to such a pipe is
  // reported as not written whole.
  signal(SIGPIPE, SIG_IGN);
  return tandel_main(argc - 1, argv + 1);
}
