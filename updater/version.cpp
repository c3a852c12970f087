// SPDX-License-Identifier: GPL-2.0-or-later
#include "version.h"

#include <string_view>

#include "answer.h"
#include "messages.h"
#include "printable.h"
#include "text.h"

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Whether every byte of the text is a digit or `other`: one plain loop for both forms, where
// std::all_of would unroll its test four times over for each.
bool only_digits_and(std::string_view text, char other) {
  for (char c : text)
    if (!is_digit(c) && c != other) return false;
  return true;
}

// The next dot-separated part from `at`, without its leading zeros; `at` moves past the dot.
// A text that has run out (`at` past its end) reads as further parts of 0.
std::string_view next_number(std::string_view text, size_t& at) {
  if (at > text.size()) return {};
  size_t end = text.find('.', at);
  if (end == std::string_view::npos) end = text.size();
  std::string_view part = text.substr(at, end - at);
  at = end + 1;
  size_t first = part.find_first_not_of('0');
  return first == std::string_view::npos ? std::string_view() : part.substr(first);
}

int compare_numbers(std::string_view a, std::string_view b) {
  // With leading zeros gone the longer part is the larger number, so "10" beats "9" and no
  // conversion can overflow.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int bytes = a.compare(b);
  return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
}

}  // namespace

bool is_dotted_version(std::string_view version) {
  return only_digits_and(version, '.');
}

bool is_dated_version(std::string_view version) {
  return version.size() == 10 && only_digits_and(version, '-');
}

int compare_dotted_versions(std::string_view a, std::string_view b) {
  size_t at_a = 0, at_b = 0;
  while (at_a <= a.size() || at_b <= b.size()) {
    const std::string_view part_a = next_number(a, at_a);
    const std::string_view part_b = next_number(b, at_b);
    int order = compare_numbers(part_a, part_b);
    if (order != 0) return order;
  }
  return 0;
}

bool is_update(std::string_view name, std::string_view repository_version,
               std::string_view installed_version) {
  const std::string_view offered = trim_blanks(repository_version);
  const std::string_view installed = trim_blanks(installed_version);
  if (compare_text(offered, installed) == 0) return false;
  if (is_dotted_version(offered) && is_dotted_version(installed))
    return compare_dotted_versions(offered, installed) > 0;
  if (is_dated_version(offered) && is_dated_version(installed))
    return compare_text(offered, installed) > 0;
  std::string question = printable_text(std::string(name));
  question += message_text(Message::question_is, std::string(offered));
  question += message_text(Message::question_newer_than, std::string(installed));
  question += message_text(Message::question_choice);
  for (;;) {
    show_question(question);
    Answer answer = ask_line();
    if (answer.input_ended) return false;
    // D or N, in either case.
    if (answer.text == "D" || answer.text == "d") return true;
    if (answer.text == "N" || answer.text == "n") return false;
  }
}
