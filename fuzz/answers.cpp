// The answer-item reader: every item is at most 4096 bytes taken whole from the input, only
// the last report says that the input has ended, and the redirected standard input, read
// in chunks of any size, gives the same items as the same bytes read at once.
#include "answer.h"
#include "fuzz_support.h"
#include "memory_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  memory_system::reset();
  memory_system::set_read_chunk(input.byte() + 1);
  const std::string bytes = input.rest();

  const std::vector<Answer> answers = answers_from_stream(bytes);
  MUST(!answers.empty() && answers.size() <= bytes.size() + 1);
  for (std::size_t n = 0; n < answers.size(); ++n) {
    MUST(answers[n].input_ended == (n + 1 == answers.size()));
    MUST(answers[n].text.size() <= max_answer_length);
    MUST(bytes.find(answers[n].text) != std::string::npos);
  }

  // The stream keeps its end for good, so it is given bytes that never reach one: the
  // text before any Ctrl-Z, closed by a line end so that its last item is complete.
  const std::string text = bytes.substr(0, bytes.find('\x1a')) + "\n";
  std::vector<Answer> expected = answers_from_stream(text);
  expected.pop_back();
  memory_system::set_answers(text);
  std::vector<Answer> streamed;
  try {
    for (;;) {
      streamed.push_back(ask_line());
      MUST(!streamed.back().input_ended && streamed.size() <= expected.size());
    }
  } catch (const memory_system::AnswersUsedUp&) {
  }
  MUST(streamed.size() == expected.size());
  for (std::size_t n = 0; n < streamed.size(); ++n) MUST(streamed[n].text == expected[n].text);
  return 0;
}
