// SPDX-License-Identifier: GPL-2.0-or-later
// The text-file line reader: over any bytes, read in chunks of any size, it yields exactly
// the lines of the model (CR LF as LF, Ctrl-Z ends the text, one final CR dropped), each a
// sub-range of the input, then stays at its end and reads empty lines.
#include "fuzz_support.h"
#include "memory_system.h"
#include "text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  memory_system::reset();
  memory_system::set_read_chunk(input.byte() + 1);
  const std::string file = input.rest();
  memory_system::files()["f"] = file;

  MUST(open_text_file(1, "f"));
  MUST(!open_text_file(1, "f"));  // the slot is taken
  std::vector<std::string> lines;
  std::size_t searched_from = 0;
  while (!end_of_file(1)) {
    std::string line = "left over";
    read_line(1, line);
    std::size_t found = file.find(line, searched_from);
    MUST(found != std::string::npos);
    searched_from = found + line.size();
    lines.push_back(line);
    MUST(lines.size() <= file.size());
  }
  MUST(lines == model_text_lines(file));
  std::string after = "left over";
  read_line(1, after);
  MUST(after.empty() && end_of_file(1));
  close_file(1);

  std::string untouched = "kept";
  read_line(1, untouched);  // a free slot leaves the variable as it was
  MUST(untouched == "kept" && end_of_file(1));
  return 0;
}
