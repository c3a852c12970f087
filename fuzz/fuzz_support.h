// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the fuzz targets share: a check that aborts with the broken rule, a reader that
// divides the fuzz input into parts, and the plain model of a text file's lines against
// which the readers are measured.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#define MUST(condition)                                                                  \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "broken rule: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

// Takes the fuzz input apart front to back; past its end every part is empty or 0.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size)
      : bytes_(reinterpret_cast<const char*>(data), size) {}

  unsigned byte() { return at_ < bytes_.size() ? static_cast<unsigned char>(bytes_[at_++]) : 0; }
  // The bytes up to the next `separator` (which is dropped), or to the end.
  std::string part(char separator) {
    std::size_t end = bytes_.find(separator, at_);
    if (end == std::string::npos) end = bytes_.size();
    std::string result = bytes_.substr(at_, end - at_);
    at_ = end < bytes_.size() ? end + 1 : end;
    return result;
  }
  bool used_up() const { return at_ >= bytes_.size(); }
  std::string rest() {
    std::string result = bytes_.substr(at_);
    at_ = bytes_.size();
    return result;
  }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

// A text from a file as a message shows it on the in-memory console, which shows code page
// 852: control bytes but TAB become "?".
inline std::string model_shown(std::string text) {
  for (char& c : text) {
    auto byte = static_cast<unsigned char>(c);
    if ((byte < 32 && byte != '\t') || byte == 127) c = '?';
  }
  return text;
}

// The lines of a text file: the text ends at its end or at the first byte 26, a line ends
// at LF, and one CR before that LF (or at the very end of the text) is not part of it.
inline std::vector<std::string> model_text_lines(const std::string& file) {
  std::string text = file.substr(0, file.find('\x1a'));
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t lf = text.find('\n', at);
    std::size_t end = lf == std::string::npos ? text.size() : lf;
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// The answers that redirected input gives, item by item, before it reports its end: the
// text ends at its end or at the first byte 26, and a CR as its last byte is dropped, as a
// text file's is; blanks and TABs before an item are skipped;
// an item in double quotes runs to the closing quote (blanks and TABs after it skipped) or
// to a line end; any other item runs to a comma or a line end; then one comma or one line
// end (LF, CR, CR LF) is consumed. Only the first 4096 bytes of an item are kept.
inline std::vector<std::string> model_answers(const std::string& input) {
  std::string text = input.substr(0, input.find('\x1a'));
  if (!text.empty() && text.back() == '\r') text.pop_back();
  std::vector<std::string> items;
  std::size_t at = 0;
  auto skip_blanks = [&] { at = std::min(text.find_first_not_of(" \t", at), text.size()); };
  for (skip_blanks(); at < text.size(); skip_blanks()) {
    const bool quoted = text[at] == '"';
    if (quoted) ++at;
    const std::size_t end =
        std::min(text.find_first_of(quoted ? "\"\r\n" : ",\r\n", at), text.size());
    items.push_back(text.substr(at, std::min<std::size_t>(end - at, 4096)));
    at = end;
    if (quoted && at < text.size() && text[at] == '"') {
      ++at;
      skip_blanks();
    }
    if (at < text.size() && text[at] == ',') {
      ++at;
    } else if (at < text.size() && text[at] == '\r') {
      ++at;
      if (at < text.size() && text[at] == '\n') ++at;
    } else if (at < text.size() && text[at] == '\n') {
      ++at;
    }
  }
  return items;
}
