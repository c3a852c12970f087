// SPDX-License-Identifier: GPL-2.0-or-later
// The answer reader over the redirected standard input, read in chunks of any size: it
// gives exactly the items of the model, each at most 4096 bytes, then reports the end of
// the input and keeps reporting it.
#include "answer.h"
#include "fuzz_support.h"
#include "memory_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  memory_system::reset();
  memory_system::set_read_chunk(input.byte() + 1);
  const std::string bytes = input.rest();
  memory_system::set_standard_input(bytes);

  const std::vector<std::string> expected = model_answers(bytes);
  std::vector<std::string> read;
  for (;;) {
    Answer answer = ask_line();
    if (answer.input_ended) {
      MUST(answer.text.empty());
      break;
    }
    MUST(answer.text.size() <= max_answer_length);
    read.push_back(answer.text);
    MUST(read.size() <= expected.size());
  }
  MUST(read == expected);
  MUST(ask_line().input_ended);
  return 0;
}
