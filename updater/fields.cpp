#include "fields.h"

#include <utility>

namespace {

std::string current_line;
Position position = 1;
char separator = ',';

}  // namespace

void set_field_separator(char new_separator) {
  separator = new_separator;
}

void start_field_line(std::string line) {
  current_line = std::move(line);
  position = 1;
}

std::string next_field() {
  Position found = find_text(position, current_line, std::string(1, separator));
  std::string field;
  if (found != 0) {
    field = mid_text(current_line, position, found - position);
    position = found + 1;
  } else {
    field = mid_text(current_line, position, -1);
    position = text_length(current_line) + 1;
  }
  return field;
}

std::string rest_of_field_line() {
  return mid_text(current_line, position, -1);
}

Position field_position() {
  return position;
}
