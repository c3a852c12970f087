// SPDX-License-Identifier: GPL-2.0-or-later
#include "answer.h"

#include <cstdint>

#include "system.h"
#include "text.h"

namespace {

constexpr int end_of_input = -1;
constexpr unsigned char end_of_text_byte = 26;

// The bytes of one typed console line.
struct TextSource {
  const std::string& text;
  size_t at = 0;
  int peek() const {
    return at < text.size() ? static_cast<unsigned char>(text[at]) : end_of_input;
  }
  void step_past_byte() { ++at; }
};

// The redirected standard input, read in blocks and kept between answers.
struct StreamSource {
  unsigned char buffer[4096];
  std::int64_t next = 0;
  std::int64_t filled = 0;
  bool ended = false;  // the end, a read error or a byte 26 was met
  int peek() {
    if (ended) return end_of_input;
    if (next == filled) {
      next = 0;
      filled = sys::read_standard_input(buffer, sizeof buffer);
      if (filled <= 0) {
        filled = 0;
        ended = true;
        return end_of_input;
      }
    }
    unsigned char byte = buffer[next];
    if (byte == end_of_text_byte) {
      ended = true;
      return end_of_input;
    }
    return byte;
  }
  void step_past_byte() { ++next; }
};

StreamSource standard_input;
// The list is the standard input and no terminal took its place: every question is then
// answered N, and not one byte of the list is read as an answer.
bool answers_withheld = false;

bool is_line_end(int c) {
  return c == '\n' || c == '\r';
}

template <typename Source>
void skip_blanks(Source& source) {
  while (source.peek() == ' ' || source.peek() == '\t') source.step_past_byte();
}

// Consumes one line end: LF, CR, or CR LF.
template <typename Source>
void take_line_end(Source& source) {
  if (source.peek() == '\r') {
    source.step_past_byte();
    if (source.peek() == '\n') source.step_past_byte();
  } else if (source.peek() == '\n') {
    source.step_past_byte();
  }
}

// Bytes past the cap are read and dropped, so that the item still ends where it ends.
void append_within_cap(std::string& item, int c) {
  if (item.size() < max_answer_length) item += static_cast<char>(c);
}

template <typename Source>
Answer next_item(Source& source) {
  Answer answer;
  skip_blanks(source);
  int c = source.peek();
  if (c == end_of_input) {
    answer.input_ended = true;
    return answer;
  }
  if (c == '"') {
    source.step_past_byte();
    while ((c = source.peek()) != end_of_input && c != '"' && !is_line_end(c)) {
      append_within_cap(answer.text, c);
      source.step_past_byte();
    }
    if (c == '"') {
      source.step_past_byte();
      skip_blanks(source);
    }
    if (source.peek() == ',')
      source.step_past_byte();
    else
      take_line_end(source);
    return answer;
  }
  while ((c = source.peek()) != end_of_input && c != ',' && !is_line_end(c)) {
    append_within_cap(answer.text, c);
    source.step_past_byte();
  }
  if (c == ',')
    source.step_past_byte();
  else
    take_line_end(source);
  return answer;
}

// Only the bytes 32 to 255 enter a typed line.
std::string answer_from_console_line(const std::string& line) {
  std::string typed;
  for (char c : line) {
    if (static_cast<unsigned char>(c) >= 32) typed += c;
  }
  TextSource source{typed};
  return next_item(source).text;
}

}  // namespace

void reset_answer_input() {
  standard_input = StreamSource{};
  answers_withheld = false;
}

void keep_answers_off_standard_input() {
  answers_withheld = !sys::take_answers_from_terminal();
}

Answer ask_line() {
  if (answers_withheld) {
    Answer answer;
    answer.input_ended = true;
    print_line("");
    return answer;
  }
  if (sys::standard_input_is_console()) {
    Answer answer;
    std::string line;
    bool line_end_echoed = false;
    if (sys::read_console_line(line, line_end_echoed)) {
      answer.text = answer_from_console_line(line);
      return answer;
    }
    answer.input_ended = true;
    if (!line_end_echoed) print_line("");
    return answer;
  }
  Answer answer = next_item(standard_input);
  if (answer.input_ended) print_line("");
  return answer;
}
