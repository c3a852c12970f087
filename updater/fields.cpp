// SPDX-License-Identifier: GPL-2.0-or-later
#include "fields.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Keeps one current line with a read position and a separator, and next_field moves the position
// on through split_field. Starting a new line drops what was unread, while the separator stays
// until it is set again.
std::string current_line;
std::size_t next_byte = 0;  // the position, counted from 0
char separator = ',';

}  // namespace

std::string_view split_field(std::string_view line, char separator_byte, std::size_t& at) {
  if (at >= line.size()) {
    at = line.size();
    return {};
  }
  const char* start = line.data() + at;
  const std::size_t left = line.size() - at;
  const void* found = std::memchr(start, separator_byte, left);
  if (found == nullptr) {
    at = line.size();
    return {start, left};
  }
  const auto length = static_cast<std::size_t>(static_cast<const char*>(found) - start);
  // For "a,b" read from 0 the length is 1 and the position becomes 2, where "b" begins; for "a,"
  // it becomes the line's size, so the next field is empty.
  at += length + 1;
  return {start, length};
}

void set_field_separator(char new_separator) {
  separator = new_separator;
}

void start_field_line(std::string line) {
  current_line = std::move(line);
  next_byte = 0;
}

std::string next_field() {
  return std::string(split_field(current_line, separator, next_byte));
}

std::string rest_of_field_line() {
  return current_line.substr(std::min(next_byte, current_line.size()));
}

Position field_position() {
  return static_cast<Position>(next_byte) + 1;
}
