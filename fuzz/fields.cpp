// SPDX-License-Identifier: GPL-2.0-or-later
// The field reader: the fields of a line joined by the separator give the line back, one
// more field than separators, the position stays within the line's end, and a line used up
// gives only empty fields.
#include "fields.h"

#include <string>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const char separator = static_cast<char>(input.byte());
  const std::string line = input.rest();

  std::size_t at = 0;
  std::string joined;
  std::size_t fields = 0;
  do {
    const std::string field(split_field(line, separator, at));
    if (fields == 0) {
      std::size_t first = line.find(separator);
      MUST(line.substr(at) == (first == std::string::npos ? "" : line.substr(first + 1)));
    }
    joined += (fields++ == 0 ? "" : std::string(1, separator)) + field;
    MUST(at <= line.size());
  } while (at != line.size());
  // A line that ends in the separator has one more, empty, field after it.
  if (!line.empty() && line.back() == separator) {
    MUST(split_field(line, separator, at).empty());
    joined += separator;
    ++fields;
  }
  MUST(joined == line);
  std::size_t separators = 0;
  for (char c : line) separators += c == separator;
  MUST(fields == separators + 1);
  for (int i = 0; i < 2; ++i) MUST(split_field(line, separator, at).empty() && at == line.size());
  return 0;
}
