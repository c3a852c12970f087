#pragma once
// The user's answer to a question, from the console or from redirected input.

#include <string>
#include <vector>

struct Answer {
  std::string text;
  bool input_ended = false;  // no answer can come any more; `text` is empty
};

inline constexpr size_t max_answer_length = 4096;

// The next answer: the first item of a typed line on a console, or the next item of a
// redirected stream.
Answer ask_line();

// The items that successive answers would take from this redirected input, the last one
// reporting the end of the input.
std::vector<Answer> answers_from_stream(const std::string& input);
// The answer a console line gives.
std::string answer_from_console_line(const std::string& line);
