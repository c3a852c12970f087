// SPDX-License-Identifier: GPL-2.0-or-later
#include "tandel_messages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "platform.h"

namespace testsupport::tandel {
namespace {

// The text between the double quotes of a table line, its escapes undone.
std::string unquoted(const std::string& quoted) {
  std::string text;
  // The bounds leave out the first and last characters, taken to be the quotes without a check.
  for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
    // The bound keeps a backslash just before the closing quote as plain text. Otherwise \n gives
    // a line feed and any other escaped character stands for itself, so \" gives a quote.
    if (quoted[i] == '\\' && i + 2 < quoted.size()) {
      ++i;
      text += quoted[i] == 'n' ? '\n' : quoted[i];
    } else {
      text += quoted[i];
    }
  }
  return text;
}

const std::map<std::string, std::string>& table() {
  static const std::map<std::string, std::string> messages = [] {
    std::map<std::string, std::string> read;
    std::ifstream file(TANDEL_MESSAGES_FILE);
    for (std::string line; std::getline(file, line);) {
      if (line.empty() || line[0] == '#') continue;
      const std::size_t blank = line.find(' ');
      std::string text = unquoted(line.substr(blank + 1));
      // The version is the same for every platform, so it is filled in once here; the paths depend
      // on the platform and wait for message_text. The 9 is the length of the mark.
      const std::size_t version = text.find("@VERSION@");
      if (version != std::string::npos) text.replace(version, 9, PROJECT_VERSION_TEXT);
      read[line.substr(0, blank)] = text;
    }
    return read;
  }();
  return messages;
}

}  // namespace

std::string message_text(const std::string& name, Platform platform) {
  auto found = table().find(name);
  if (found == table().end()) {
    ADD_FAILURE() << "no TANDEL message named " << name << " in " << TANDEL_MESSAGES_FILE;
    return "";
  }
  // Works on a copy, so the shared table keeps its marks for a call with another platform.
  std::string text = found->second;
  for (const auto& [mark, value] :
       {std::pair<std::string, std::string>{"@README@", readme_path(platform)},
        {"@LICENCE@", licence_path(platform)}}) {
    const std::size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), value);
  }
  return text;
}

std::string message_part(const std::string& name) {
  return platform_text(message_text(name));
}

std::string message(const std::string& name, const std::string& tail) {
  // The tail is joined after the conversion, so it must already hold the bytes the platform
  // writes.
  return message_part(name) + tail + (tandel_messages_end_lines() ? line_end() : "");
}

std::string message_with_cause(const std::string& name, const std::string& tail,
                               const std::string& cause) {
  // The line end between the two parts is there on every platform; only the one after the cause
  // depends on tandel_messages_end_lines.
  return message_part(name) + tail + line_end() + "  " + message(cause);
}

}  // namespace testsupport::tandel
