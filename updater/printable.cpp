// SPDX-License-Identifier: GPL-2.0-or-later
#include "printable.h"

#include "system_console.h"

namespace {

bool is_c0_control(unsigned char byte) {
  return (byte < 32 && byte != '\t') || byte == 127;
}

bool is_c1_control(unsigned char byte) {
  return byte >= 0x80 && byte <= 0x9F;
}

// Plain char may be signed; without the cast, bytes from 0x80 up could compare as negative and
// miss every range test here.
unsigned char byte_at(const std::string& text, std::size_t at) {
  return static_cast<unsigned char>(text[at]);
}

// The length of the well-formed UTF-8 character of two bytes or more at `at`, or 0.
std::size_t utf8_character_length(const std::string& text, std::size_t at) {
  const unsigned char lead = byte_at(text, at);
  std::size_t length = 0;
  // C0 and C1 could only begin overlong forms, and F5 and above would pass U+10FFFF, so they keep
  // length 0.
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  // Keeps the reads below inside the text: a character cut off at its end counts as malformed.
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte_at(text, at + i);
    if (next < 0x80 || next > 0xBF) return 0;
  }
  // Overlong and surrogate forms are not characters.
  const unsigned char second = byte_at(text, at + 1);
  // The F4 case refuses values past U+10FFFF: F4 90 80 80 would be U+110000.
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
    return 0;
  return length;
}

}  // namespace

std::string printable_text(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char byte = byte_at(text, at);
    const std::size_t length = sys::console_shows_utf8 ? utf8_character_length(text, at) : 0;
    if (length > 0) {
      // Both bytes become one "?": C2 9B gives "?", while C2 A9 is copied whole.
      const bool c1_character = byte == 0xC2 && is_c1_control(byte_at(text, at + 1));
      shown += c1_character ? std::string("?") : text.substr(at, length);
      at += length;
      continue;
    }
    const bool control = is_c0_control(byte) || (sys::console_shows_utf8 && is_c1_control(byte));
    shown += control ? '?' : text[at];
    // Steps one byte only, so that after a stray lead, as in E2 1B, the 1B is still tested and
    // replaced.
    ++at;
  }
  return shown;
}
