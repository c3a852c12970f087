// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdlib>
#include <stdexcept>

#include "platform_facts.h"

namespace testsupport {

namespace {

// The facts the programs of the platform were built with (cmake/platform_facts.txt).
const platform_facts::Facts& facts(Platform platform) {
  if (platform == Platform::win32) return platform_facts::win32;
  if (platform == Platform::dos) return platform_facts::dos;
  return platform_facts::posix;
}

const platform_facts::Facts& facts_under_test() {
  return facts(platform_under_test());
}

// A text of the system's as the programs of the platform write it.
std::string text_as(const platform_facts::Facts& facts, const std::string& utf8) {
  std::string text;
  // No byte of a multi-byte UTF-8 character equals a line feed, so going byte by byte is enough.
  // With CR LF as the line end, "a\nb" becomes 4 bytes.
  for (char c : utf8) {
    if (c == '\n')
      text += facts.line_end;
    else
      text += c;
  }
  return facts.messages_in_utf8 ? text : cp852_bytes(text);
}

}  // namespace

Platform platform_under_test() {
  // The environment is read at the first call and the answer kept, so a later change of
  // TEST_PLATFORM has no effect. When the lambda throws, nothing is kept and the next call reads
  // it again.
  static const Platform platform = [] {
    const char* value = std::getenv("TEST_PLATFORM");
    const std::string name = value != nullptr ? value : "";
    // An empty value counts as unset, while "dos" ends in the exception although the enum has it.
    if (name.empty() || name == "posix") return Platform::posix;
    if (name == "win32") return Platform::win32;
    throw std::invalid_argument("TEST_PLATFORM must be posix or win32, not " + name);
  }();
  return platform;
}

bool on_win32() {
  return platform_under_test() == Platform::win32;
}

std::string cp852_bytes(const std::string& utf8) {
  iconv_t converter = iconv_open("CP852", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP852 in iconv");
  // A character takes one byte in the code page and at least one in UTF-8, so the input's size is
  // room enough. For "é", 2 bytes go in and 1 comes out; to_left stays 1 and the resize below
  // trims the result.
  std::string in = utf8, out(utf8.size(), '\0');
  char* from = in.data();
  char* to = out.data();
  std::size_t from_left = in.size(), to_left = out.size();
  const std::size_t result = iconv(converter, &from, &from_left, &to, &to_left);
  // Closed before the result is looked at, so that the exception does not leak the converter.
  iconv_close(converter);
  if (result == static_cast<std::size_t>(-1))
    throw std::invalid_argument("not a code page 852 text: " + utf8);
  out.resize(out.size() - to_left);
  return out;
}

std::string shown_text(const std::string& utf8) {
  if (!on_win32()) return utf8;
  std::string shown;
  // Each character is converted alone, so one that the code page lacks costs a single "?" and not
  // the whole text. In "é€" the lead bytes 0xC3 and 0xE2 give lengths 2 and 3; the first character
  // becomes one byte, the second "?".
  for (std::size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    try {
      shown += cp852_bytes(utf8.substr(at, length));
    } catch (const std::invalid_argument&) {
      shown += '?';
    }
    at += length;
  }
  return shown;
}

std::string line_end() {
  return facts_under_test().line_end;
}

bool problems_on_standard_error() {
  return facts_under_test().problems_on_standard_error;
}

bool takes_posix_options() {
  return facts_under_test().takes_posix_options;
}

bool needs_temp() {
  return facts_under_test().needs_temp;
}

// On Linux, where the programs under test were built to find them (cmake/version.cmake).
std::string readme_path(Platform platform) {
  return facts(platform).readme_path;
}

std::string licence_path(Platform platform) {
  return facts(platform).licence_path;
}

bool tandel_messages_end_lines() {
  return facts_under_test().tandel_messages_end_lines;
}

std::string platform_text(const std::string& utf8) {
  return text_as(facts_under_test(), utf8);
}

std::string terminal_text(const std::string& received) {
  std::string text;
  for (std::size_t at = 0; at < received.size(); ++at) {
    if (received[at] == '\r') continue;
    if (received[at] == '\x1b' && at + 1 < received.size() && received[at + 1] == '[') {
      // CSI: parameters and intermediates up to the final byte, from @ to ~.
      const std::size_t start = at + 2;
      at = start;
      while (at < received.size() && (received[at] < '@' || received[at] > '~')) ++at;
      // The cursor moved forward (by 1 when no number is given) over the cells the console
      // left blank, as Wine's does in place of writing the blanks that end a write.
      if (at < received.size() && received[at] == 'C') {
        // For "a", ESC, "[3C", "b", start is 3 and at stops at 4, on the C, so count is "3" and
        // three blanks are added.
        const std::string count = received.substr(start, at - start);
        text.append(count.empty() ? 1 : std::stoul(count), ' ');
      }
      // The loop's own step passes the final byte, on which at rests; a sequence cut off by the
      // end of the text ends the loop.
      continue;
    }
    text += received[at];
  }
  return text;
}

std::string dos_text(const std::string& utf8) {
  return text_as(platform_facts::dos, utf8);
}

void PrintTo(const Shown& shown, std::ostream* os) {
  *os << "{out: " << testing::PrintToString(shown.out)
      << ", err: " << testing::PrintToString(shown.err) << "}";
}

Shown problem(const std::string& line) {
  // The stream not chosen stays empty, so a comparison with a run also fails when the line came
  // out on the wrong one.
  Shown shown;
  (problems_on_standard_error() ? shown.err : shown.out) = line;
  return shown;
}

Shown shown(const RunResult& result) {
  // Exit status, signal and timeout are not carried over; comparing two Shown values says nothing
  // about how a run ended.
  Shown both;
  both.out = result.out;
  both.err = result.err;
  return both;
}

}  // namespace testsupport
