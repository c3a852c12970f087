// SPDX-License-Identifier: GPL-2.0-or-later
#include "answer.h"

#include <string>

#include "system_console.h"
#include "text.h"

namespace {

// The line that the next answers come from: a typed line, or the line of the redirected
// input, which is read a piece at a time.
struct InputLine {
  std::string piece;   // the part of the line read so far and not yet passed
  std::size_t at = 0;  // the piece's first byte not yet taken
  LinePiece end = LinePiece::ended_by_text_end;  // how the piece ended
  bool has_items = false;                        // an item of it may still be taken
};

// A piece of a long line holds as much as the longest item.
constexpr std::size_t piece_size = max_answer_length;

InputLine input_line;
// The list is the standard input and no terminal took its place: every question is then
// answered N, and not one byte of the list is read as an answer.
bool answers_withheld = false;

constexpr int line_ended = -1;

// The line's next byte, or line_ended; the next piece of a long line is read when needed.
int peek(InputLine& line) {
  if (line.at == line.piece.size() && line.end == LinePiece::more_follows) {
    line.at = 0;
    if (!read_standard_input_line(line.piece, piece_size, line.end)) {
      line.piece.clear();
      line.end = LinePiece::ended_by_text_end;
    }
  }
  return line.at < line.piece.size() ? static_cast<unsigned char>(line.piece[line.at]) : line_ended;
}

void skip_blanks(InputLine& line) {
  for (int c = peek(line); c == ' ' || c == '\t'; c = peek(line)) ++line.at;
}

// Takes the item that begins at the line's next byte, after its blanks: the text within
// double quotes (or to the line end when no closing quote comes), or the text up to the next
// comma. A CR inside a line ends an item as the line end does; only the first bytes of an
// item, up to the cap, are kept. Then one comma or CR is consumed. True when the item took
// the rest of the line, its line end with it.
bool take_item(InputLine& line, std::string& item) {
  const bool quoted = peek(line) == '"';
  if (quoted) ++line.at;
  const int stop = quoted ? '"' : ',';
  for (int c = peek(line); c != line_ended && c != stop && c != '\r'; c = peek(line)) {
    if (item.size() < max_answer_length) item += static_cast<char>(c);
    ++line.at;
  }
  if (quoted && peek(line) == '"') {
    ++line.at;
    skip_blanks(line);
  }
  const int c = peek(line);
  if (c == line_ended) return true;
  if (c == ',' || c == '\r') ++line.at;
  return false;
}

// The first item of a typed line into `item` (empty before); only the bytes 32 to 255 enter
// the line.
void take_console_item(const std::string& typed, std::string& item) {
  InputLine line;
  for (char c : typed) {
    if (static_cast<unsigned char>(c) >= 32) line.piece += c;
  }
  skip_blanks(line);
  take_item(line, item);
}

// The next item of the redirected input, read line by line as a text file is, into `answer`
// (empty and not ended before).
void take_redirected_answer(Answer& answer) {
  InputLine& line = input_line;
  if (!line.has_items) {
    if (!read_standard_input_line(line.piece, piece_size, line.end)) {
      answer.input_ended = true;
      return;
    }
    line.at = 0;
    line.has_items = true;
  }
  skip_blanks(line);
  // Only blanks are left of the input's last line: no item begins before the input ends.
  if (peek(line) == line_ended && line.end == LinePiece::ended_by_text_end) {
    line.has_items = false;
    answer.input_ended = true;
    return;
  }
  if (take_item(line, answer.text)) line.has_items = false;
}

// Whether show_question also wrote the question on the answers' console.
bool question_on_console = false;

// Ends the question's line, where the console did not: on the output, and on the console
// when the question was written there as well.
void end_question_line() {
  print_line("");
  if (question_on_console) sys::write_answer_console(sys::line_end);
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

void show_question(const std::string& question) {
  print_text(question);
  question_on_console =
      !answers_withheld && sys::standard_input_is_console() && !sys::standard_output_is_console();
  if (question_on_console) sys::write_answer_console(question);
}

Answer ask_line() {
  // One answer, the one returned on every path, so that it is made in the caller's place.
  Answer answer;
  if (answers_withheld) {
    answer.input_ended = true;
  } else if (sys::standard_input_is_console()) {
    std::string line;
    bool line_end_echoed = false;
    if (sys::read_console_line(line, line_end_echoed))
      take_console_item(line, answer.text);
    else
      answer.input_ended = true;
    // The next output starts on a line of its own. The console's echo of the line end reaches
    // the console alone: an output that goes elsewhere (a file or a pipe) is given its own.
    if (!line_end_echoed)
      end_question_line();
    else if (question_on_console)
      print_line("");
    return answer;
  } else {
    take_redirected_answer(answer);
  }
  if (answer.input_ended) end_question_line();
  return answer;
}
