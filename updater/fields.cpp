// SPDX-License-Identifier: GPL-2.0-or-later
#include "fields.h"

#include <cstring>

std::string_view split_field(std::string_view line, char separator, std::size_t& at) {
  if (at >= line.size()) {
    // Pulled back to the end because line.substr(at) throws for a position beyond it.
    at = line.size();
    return {};
  }
  const char* start = line.data() + at;
  const std::size_t left = line.size() - at;
  const void* found = std::memchr(start, separator, left);
  if (found == nullptr) {
    at = line.size();
    return {start, left};
  }
  const auto length = static_cast<std::size_t>(static_cast<const char*>(found) - start);
  // One more for the separator: "ab,c" from 0 gives length 2 and at 3.
  at += length + 1;
  return {start, length};
}
