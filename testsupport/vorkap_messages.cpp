// SPDX-License-Identifier: GPL-2.0-or-later
#include "vorkap_messages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <stdexcept>

#include "platform.h"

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
    // The shortest line accepted has a name, a blank and two quotes, which is why the size must
    // reach blank + 3.
    if (blank == std::string::npos || line.size() < blank + 3 || line[blank + 1] != '"' ||
        line.back() != '"')
      throw std::runtime_error("malformed line in " VORKAP_MESSAGES_FILE ": " + line);
    // For the line ok "Hi", blank is 2 and the size 7, so 2 characters are taken from position 4.
    // Backslashes are kept as they are, and a repeated name keeps its last text.
    messages[line.substr(0, blank)] = line.substr(blank + 2, line.size() - blank - 3);
  }
  return messages;
}

}  // namespace

std::string vorkap_text(const std::string& name) {
  // Read once, at the first call; if reading throws, the next call tries again.
  static const std::map<std::string, std::string> messages = read_messages();
  auto found = messages.find(name);
  if (found == messages.end()) {
    ADD_FAILURE() << "no message named " << name << " in " VORKAP_MESSAGES_FILE;
    // The failure does not stop the test, so the name in angle brackets shows up in later
    // comparisons.
    return "<" + name + ">";
  }
  return found->second;
}

std::string vorkap_message(const std::string& name) {
  return platform_text(vorkap_text(name));
}

std::string vorkap_line(const std::string& name, const std::string& tail) {
  // Only the message is converted; the tail goes in byte for byte.
  return vorkap_message(name) + tail + line_end();
}

Shown vorkap_problem(const std::string& name, const std::string& tail) {
  return problem(vorkap_line(name, tail));
}

Shown vorkap_cause(const std::string& name, const std::string& tail) {
  return problem("  " + vorkap_line(name, tail));
}

}  // namespace testsupport
