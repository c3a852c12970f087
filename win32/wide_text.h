// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The texts of both programs' Win32 builds between their bytes and the system's wide
// characters. The programs keep every text as bytes: what the system gives them (the command
// line, the environment, the names of the files a search finds) in UTF-8, whatever its
// letters, and what DOS's files hold (the list, the indexes, the messages) in code page 852.
// A text turns wide by its well-formed UTF-8 sequences and, for each other byte, the code page
// 852 letter that byte is: so a path made of both, a download folder given on the command
// line and a package's name from the list, names the file it should.
//
// Code page 852 is converted by the table of codepage/cp852.h, not by the system, so that
// every Windows converts it alike.

#include <cstddef>
#include <string>
#include <vector>

#include "../codepage/cp852.h"
#include "win32_api.h"

namespace win32_text {

// The length of the well-formed UTF-8 sequence of two bytes or more at `bytes` (`left` of
// them), or 0: overlong forms and surrogates are none.
inline std::size_t utf8_sequence_length(const unsigned char* bytes, std::size_t left) {
  const unsigned char lead = bytes[0];
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0 || length > left) return 0;
  for (std::size_t n = 1; n < length; ++n)
    if ((bytes[n] & 0xC0) != 0x80) return 0;
  const unsigned char second = bytes[1];
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
    return 0;
  return length;
}

inline void append_code_point(std::wstring& wide, char32_t code) {
  if (code < 0x10000) {
    wide += static_cast<wchar_t>(code);
    return;
  }
  code -= 0x10000;
  wide += static_cast<wchar_t>(0xD800 + (code >> 10));
  wide += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
}

// The text's letters: its UTF-8 sequences as UTF-8, its other bytes as code page 852's.
inline std::wstring wide_text(const char* text, std::size_t size) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  std::wstring wide;
  wide.reserve(size);
  for (std::size_t at = 0; at < size;) {
    const std::size_t length = bytes[at] < 0x80 ? 0 : utf8_sequence_length(bytes + at, size - at);
    if (length == 0) {
      append_code_point(wide, cp852::code_point(bytes[at]));
      ++at;
      continue;
    }
    char32_t code = bytes[at] & (0x7F >> length);
    for (std::size_t n = 1; n < length; ++n) code = code << 6 | (bytes[at + n] & 0x3F);
    append_code_point(wide, code);
    at += length;
  }
  return wide;
}

inline std::wstring wide_text(const std::string& text) {
  return wide_text(text.data(), text.size());
}

// Whether the whole text is well-formed UTF-8 (ASCII alone included).
inline bool is_utf8(const std::string& text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length =
        bytes[at] < 0x80 ? 1 : utf8_sequence_length(bytes + at, text.size() - at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// A wide text from the system in UTF-8; a lone surrogate, which no letter is, as U+FFFD.
inline std::string utf8_text(const wchar_t* wide, std::size_t length) {
  if (length == 0) return {};
  const int size = static_cast<int>(length);
  const int needed = WideCharToMultiByte(CP_UTF8, 0, wide, size, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::string text(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, size, text.data(), needed, nullptr, nullptr);
  return text;
}

inline std::string utf8_text(const std::wstring& wide) {
  return utf8_text(wide.data(), wide.size());
}

// The wide text in code page 852, each character it lacks as "?" (a surrogate pair as one);
// `lacked` tells whether there was any.
inline std::string cp852_text(const std::wstring& wide, bool& lacked) {
  std::string text;
  text.reserve(wide.size());
  lacked = false;
  for (std::size_t at = 0; at < wide.size(); ++at) {
    const char byte = cp852::byte_of(static_cast<char32_t>(wide[at]));
    if (byte == 0 && wide[at] != 0) {
      lacked = true;
      text += '?';
      if (wide[at] >= 0xD800 && wide[at] < 0xDC00 && at + 1 < wide.size()) ++at;
      continue;
    }
    text += byte;
  }
  return text;
}

// The bytes of code page 852 as wide characters.
inline std::wstring wide_of_cp852(const char* bytes, std::size_t size) {
  std::wstring wide;
  wide.reserve(size);
  for (std::size_t at = 0; at < size; ++at)
    wide += static_cast<wchar_t>(cp852::code_point(static_cast<unsigned char>(bytes[at])));
  return wide;
}

// A path or word shown in a message is code page 852, as the message is, with "?" for each
// letter the code page lacks: so a redirected output holds it. The console can show every
// letter: the shown forms that lack one are kept here with their real letters, and
// console_text puts those back wherever such a form stands in a line. A program shows a few
// such paths in a run, so the table stays small.
struct ShownForm {
  std::wstring shown;
  std::wstring real;
};

inline std::vector<ShownForm>& shown_forms() {
  static std::vector<ShownForm> forms;
  return forms;
}

// The control characters but TAB stand as "?" in a shown path (as the messages show them),
// in its real letters too.
inline std::wstring without_controls(std::wstring wide) {
  for (wchar_t& c : wide)
    if ((c < 32 && c != L'\t') || c == 127) c = L'?';
  return wide;
}

// The path's bytes as a message shows them: code page 852, "?" for a letter it lacks.
inline std::string shown_text(const std::string& path) {
  const std::wstring real = wide_text(path);
  bool lacked = false;
  std::string shown = cp852_text(real, lacked);
  if (lacked) {
    const std::wstring shown_wide = without_controls(wide_of_cp852(shown.data(), shown.size()));
    bool known = false;
    for (const ShownForm& form : shown_forms()) known = known || form.shown == shown_wide;
    if (!known) shown_forms().push_back({shown_wide, without_controls(real)});
  }
  return shown;
}

// Code page 852 bytes for the console: wide, with the real letters of each shown path put
// back where its shown form stands.
inline std::wstring console_text(const char* bytes, std::size_t size) {
  std::wstring wide = wide_of_cp852(bytes, size);
  for (const ShownForm& form : shown_forms()) {
    for (std::size_t at = wide.find(form.shown); at != std::wstring::npos;
         at = wide.find(form.shown, at + form.real.size()))
      wide.replace(at, form.shown.size(), form.real);
  }
  return wide;
}

}  // namespace win32_text
