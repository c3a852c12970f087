#include "vorkap_messages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <stdexcept>

#include "platform_under_test.h"

namespace testsupport {
namespace {

// name "text" per line; lines starting with # are comments.
std::map<std::string, std::string> read_messages() {
  std::ifstream file(VORKAP_MESSAGES_FILE);
  if (!file) throw std::runtime_error("cannot read " VORKAP_MESSAGES_FILE);
  std::map<std::string, std::string> messages;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t blank = line.find(' ');
    if (blank == std::string::npos || line.size() < blank + 3 || line[blank + 1] != '"' ||
        line.back() != '"')
      throw std::runtime_error("malformed line in " VORKAP_MESSAGES_FILE ": " + line);
    messages[line.substr(0, blank)] = line.substr(blank + 2, line.size() - blank - 3);
  }
  return messages;
}

}  // namespace

std::string platform_text(const std::string& utf8) {
  if (!testing_win32()) return utf8;
  // Code page 852 bytes of the accented letters Slovenian writes.
  static const std::map<std::string, char> cp852 = {{"\xC4\x8D", '\x9F'}, {"\xC4\x8C", '\xAC'},
                                                    {"\xC5\xA1", '\xE7'}, {"\xC5\xA0", '\xE6'},
                                                    {"\xC5\xBE", '\xA7'}, {"\xC5\xBD", '\xA6'}};
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      out += utf8[i];
      continue;
    }
    auto found = cp852.find(utf8.substr(i, 2));
    if (found == cp852.end()) throw std::runtime_error("no code page 852 byte for: " + utf8);
    out += found->second;
    ++i;
  }
  return out;
}

std::string vorkap_message(const std::string& name) {
  static const std::map<std::string, std::string> messages = read_messages();
  auto found = messages.find(name);
  if (found == messages.end()) {
    ADD_FAILURE() << "no message named " << name << " in " VORKAP_MESSAGES_FILE;
    return "<" + name + ">";
  }
  return platform_text(found->second);
}

std::string vorkap_line(const std::string& name, const std::string& tail) {
  return vorkap_message(name) + tail + "\r\n";
}

}  // namespace testsupport
