// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdlib>
#include <stdexcept>

namespace testsupport {

Platform platform_under_test() {
  static const Platform platform = [] {
    const char* value = std::getenv("TEST_PLATFORM");
    const std::string name = value != nullptr ? value : "";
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
  std::string in = utf8, out(utf8.size(), '\0');
  char* from = in.data();
  char* to = out.data();
  std::size_t from_left = in.size(), to_left = out.size();
  const std::size_t result = iconv(converter, &from, &from_left, &to, &to_left);
  iconv_close(converter);
  if (result == static_cast<std::size_t>(-1))
    throw std::invalid_argument("not a code page 852 text: " + utf8);
  out.resize(out.size() - to_left);
  return out;
}

std::string shown_text(const std::string& utf8) {
  if (!on_win32()) return utf8;
  std::string shown;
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
  return on_win32() ? "\r\n" : "\n";
}

bool problems_on_standard_error() {
  return !on_win32();
}

bool takes_posix_options() {
  return !on_win32();
}

bool needs_temp() {
  return on_win32();
}

namespace {

struct ReleasePaths {
  const char* readme;
  const char* licence;
};

ReleasePaths release_paths(Platform platform) {
  if (platform == Platform::win32) return {"README.TXT", "LICENSE.TXT"};
  if (platform == Platform::dos)
    return {"%DOSDIR%\\DOC\\VORKAP\\README.TXT", "%DOSDIR%\\DOC\\VORKAP\\LICENSE.TXT"};
  // Where the programs under test were built to find them (cmake/version.cmake).
  return {DOC_FOLDER_TEXT "README.md", DOC_FOLDER_TEXT "copyright"};
}

}  // namespace

std::string readme_path(Platform platform) {
  return release_paths(platform).readme;
}

std::string licence_path(Platform platform) {
  return release_paths(platform).licence;
}

bool tandel_messages_end_lines() {
  return !on_win32();
}

std::string platform_text(const std::string& utf8) {
  std::string text;
  for (char c : utf8) {
    if (c == '\n')
      text += line_end();
    else
      text += c;
  }
  return on_win32() ? cp852_bytes(text) : text;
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
        const std::string count = received.substr(start, at - start);
        text.append(count.empty() ? 1 : std::stoul(count), ' ');
      }
      continue;
    }
    text += received[at];
  }
  return text;
}

std::string dos_text(const std::string& utf8) {
  std::string text;
  for (char c : utf8) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return cp852_bytes(text);
}

void PrintTo(const Shown& shown, std::ostream* os) {
  *os << "{out: " << testing::PrintToString(shown.out)
      << ", err: " << testing::PrintToString(shown.err) << "}";
}

Shown problem(const std::string& line) {
  Shown shown;
  (problems_on_standard_error() ? shown.err : shown.out) = line;
  return shown;
}

Shown shown(const RunResult& result) {
  Shown both;
  both.out = result.out;
  both.err = result.err;
  return both;
}

}  // namespace testsupport
