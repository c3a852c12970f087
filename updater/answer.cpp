// SPDX-License-Identifier: GPL-2.0-or-later
#include "answer.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "system.h"
#include "text.h"

namespace {

// The line of the redirected input that the next answers come from.
struct InputLine {
  std::string text;
  std::size_t at = 0;      // its first byte not yet taken
  bool line_end = false;   // an LF followed it; only the input's last line may lack one
  bool has_items = false;  // an item of it may still be taken
};

InputLine input_line;
// The list is the standard input and no terminal took its place: every question is then
// answered N, and not one byte of the list is read as an answer.
bool answers_withheld = false;

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

void skip_blanks(std::string_view line, std::size_t& at) {
  while (at < line.size() && is_blank(line[at])) ++at;
}

// Takes the item of `line` that begins at `at`, after its blanks: the text within double
// quotes (or to the line end when no closing quote comes), or the text up to the next comma.
// A CR inside a line ends an item as the line end does; only the first bytes of an item, up
// to the cap, are kept. Then one comma or CR is consumed. True when the item took the rest
// of the line, its line end with it.
bool take_item(std::string_view line, std::size_t& at, std::string& item) {
  const bool quoted = at < line.size() && line[at] == '"';
  if (quoted) ++at;
  std::size_t end = line.find_first_of(quoted ? "\"\r" : ",\r", at);
  if (end == std::string_view::npos) end = line.size();
  item.assign(line.substr(at, std::min(end - at, max_answer_length)));
  at = end;
  if (quoted && at < line.size() && line[at] == '"') {
    ++at;
    skip_blanks(line, at);
  }
  if (at == line.size()) return true;
  if (line[at] == ',' || line[at] == '\r') ++at;
  return false;
}

// Only the bytes 32 to 255 enter a typed line.
std::string answer_from_console_line(const std::string& line) {
  std::string typed;
  for (char c : line) {
    if (static_cast<unsigned char>(c) >= 32) typed += c;
  }
  std::size_t at = 0;
  skip_blanks(typed, at);
  std::string item;
  take_item(typed, at, item);
  return item;
}

// The next item of the redirected input, read line by line as a text file is.
Answer next_redirected_answer() {
  Answer answer;
  InputLine& line = input_line;
  if (!line.has_items) {
    if (!read_standard_input_line(line.text, line.line_end)) {
      answer.input_ended = true;
      return answer;
    }
    line.at = 0;
    line.has_items = true;
  }
  skip_blanks(line.text, line.at);
  // Only blanks are left of the input's last line: no item begins before the input ends.
  if (line.at == line.text.size() && !line.line_end) {
    line.has_items = false;
    answer.input_ended = true;
    return answer;
  }
  if (take_item(line.text, line.at, answer.text)) line.has_items = false;
  return answer;
}

}  // namespace

void reset_answer_input() {
  input_line = InputLine{};
  reset_standard_input_text();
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
  Answer answer = next_redirected_answer();
  if (answer.input_ended) print_line("");
  return answer;
}
