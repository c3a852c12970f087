// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The user's answer to a question, from the console or from redirected input.

#include <cstddef>
#include <string>

struct Answer {
  std::string text;
  bool input_ended = false;  // no answer can come any more; `text` is empty
};

inline constexpr std::size_t max_answer_length = 4096;

// Shows the question on the standard output; and where the answer is typed at a console that
// the standard output does not reach (it goes to a file or a pipe), on that console too, so
// that the user sees what the run waits for.
void show_question(const std::string& question);

// The next answer: the first item of a typed line on a console, or the next item of a
// redirected stream. When the input has ended, the output is left at the start of a new
// line: one line end, which VORKAP writes unless the console has echoed it already.
Answer ask_line();

// For a list that is the standard input itself: the answers come from the controlling
// terminal from now on, or, where there is none, every question is answered as at the end
// of the input (N), so that no line of the list is taken for an answer.
void keep_answers_off_standard_input();

// Forgets what has been read of a redirected standard input, its end included: the next
// answer is read from whatever the standard input holds then, as at the start of a run.
void reset_answer_input();
