// SPDX-License-Identifier: GPL-2.0-or-later
// The field reader: the fields of a line joined by the separator give the line back, one
// more field than separators, the position stays within 1 and the length + 1, and a line
// used up gives only empty fields.
#include "fields.h"

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const char separator = static_cast<char>(input.byte());
  const std::string line = input.rest();
  const auto length = static_cast<Position>(line.size());

  set_field_separator(separator);
  start_field_line(line);
  MUST(field_position() == 1);
  std::string joined;
  std::size_t fields = 0;
  do {
    std::string field = next_field();
    if (fields == 0) {
      std::size_t first = line.find(separator);
      MUST(rest_of_field_line() == (first == std::string::npos ? "" : line.substr(first + 1)));
    }
    joined += (fields++ == 0 ? "" : std::string(1, separator)) + field;
    MUST(field_position() >= 1 && field_position() <= length + 1);
  } while (field_position() != length + 1);
  // A line that ends in the separator has one more, empty, field after it.
  if (!line.empty() && line.back() == separator) {
    MUST(next_field().empty());
    joined += separator;
    ++fields;
  }
  MUST(joined == line);
  std::size_t separators = 0;
  for (char c : line) separators += c == separator;
  MUST(fields == separators + 1);
  for (int i = 0; i < 2; ++i) MUST(next_field().empty() && field_position() == length + 1);
  return 0;
}
