// SPDX-License-Identifier: GPL-2.0-or-later
// The version decision: the numeric comparison of dotted versions agrees with a model that
// drops leading zeros and trailing zero parts, and is antisymmetric and transitive; a pair
// of one kind is decided without a word; any other pair asks exactly the question, once per
// answer, until the first D or N answer decides it or the end of the input answers N; a
// version is never newer than itself.
#include "version.h"
#include "fuzz_support.h"
#include "memory_system.h"
#include "messages.h"

namespace {

bool all_of(const std::string& s, const char* allowed) {
  return s.find_first_not_of(allowed) == std::string::npos;
}
bool dotted(const std::string& s) {
  return all_of(s, "0123456789.");
}
bool dated(const std::string& s) {
  return s.size() == 10 && all_of(s, "0123456789-");
}

std::string trimmed(const std::string& s) {
  std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The numbers of a dotted version without leading zeros, with trailing zero parts dropped.
std::vector<std::string> numbers(const std::string& version) {
  std::vector<std::string> parts(1);
  for (char c : version) {
    if (c == '.')
      parts.emplace_back();
    else if (c != '0' || !parts.back().empty())
      parts.back() += c;
  }
  while (!parts.empty() && parts.back().empty()) parts.pop_back();
  return parts;
}

int model_compare(const std::string& a, const std::string& b) {
  std::vector<std::string> x = numbers(a), y = numbers(b);
  for (std::size_t n = 0; n < std::max(x.size(), y.size()); ++n) {
    std::string p = n < x.size() ? x[n] : "", q = n < y.size() ? y[n] : "";
    if (p.size() != q.size()) return p.size() < q.size() ? -1 : 1;
    if (p != q) return p < q ? -1 : 1;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  memory_system::reset();
  memory_system::set_read_chunk(input.byte() + 1);
  const std::string offered = input.part('\n');
  const std::string installed = input.part('\n');
  const std::string third = input.part('\n');
  const std::string answers = input.rest();

  for (const std::string* a : {&offered, &installed, &third}) {
    MUST(compare_dotted_versions(*a, *a) == 0);
    for (const std::string* b : {&offered, &installed, &third}) {
      int order = compare_dotted_versions(*a, *b);
      MUST(order == -compare_dotted_versions(*b, *a));
      if (dotted(*a) && dotted(*b)) MUST(order == model_compare(*a, *b));
      for (const std::string* c : {&offered, &installed, &third})
        if (order <= 0 && compare_dotted_versions(*b, *c) <= 0)
          MUST(compare_dotted_versions(*a, *c) <= 0);
    }
  }

  const std::string offer = trimmed(offered), have = trimmed(installed);
  memory_system::set_standard_input(answers);
  const bool update = is_update("pkg", offered, installed);
  const std::string& said = memory_system::output();

  if (offer == have || (dotted(offer) && dotted(have)) || (dated(offer) && dated(have))) {
    MUST(said.empty());
    if (offer == have)
      MUST(!update);
    else if (dotted(offer) && dotted(have))
      MUST(update == (model_compare(offer, have) > 0));
    else
      MUST(update == (offer > have));
    MUST(!(update && is_update("pkg", installed, offered)));
    return 0;
  }

  const std::string question = "pkg" + message_text(Message::question_is) + model_shown(offer) +
                               message_text(Message::question_newer_than) + model_shown(have) +
                               message_text(Message::question_choice);
  const std::vector<std::string> items = model_answers(answers);
  std::size_t asked = 0;
  bool answered = false;
  while (!answered && asked < items.size()) {
    std::string choice = items[asked++];
    for (char& c : choice)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    answered = choice == "D" || choice == "N";
    if (answered) MUST(update == (choice == "D"));
  }
  std::string expected;
  for (std::size_t n = 0; n < asked; ++n) expected += question;
  // The question that the end of the input answers N, on a line of its own.
  if (!answered) {
    MUST(!update);
    expected += question + "\r\n";
  }
  MUST(said == expected);
  return 0;
}
