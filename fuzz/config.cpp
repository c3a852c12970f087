// SPDX-License-Identifier: GPL-2.0-or-later
// The configuration reader: over any vorkap.cfg it prints exactly the warning lines the
// rules call for, keeps at most 10 repositories, each ending in "/", and ends the program
// exactly when there is an 11th REPO line or no readable download tool that is a program
// (a batch file is not). A value holding a NUL byte or a CR is refused: a REPO line as an
// unknown setting, a WGET value as no usable tool.
#include "config.h"

#include "fuzz_support.h"
#include "memory_system.h"
#include "messages.h"

namespace {

std::string ascii_upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

struct Expected {
  std::vector<std::string> repositories;
  std::string output;
  bool fatal = false;
};

Expected model_configuration(const std::string& file) {
  Expected expected;
  std::string tool;
  std::vector<std::string> lines = model_text_lines(file);
  if (!lines.empty() && lines[0].rfind("\xEF\xBB\xBF", 0) == 0) lines[0].erase(0, 3);
  // Each warning, and under it the number of its line.
  std::size_t line_number = 0;
  const auto warn = [&](const std::string& key) {
    expected.output += message_text(Message::unknown_setting) + model_shown(key) + "\r\n  " +
                       message_text(Message::setting_line) + std::to_string(line_number) + "\r\n";
  };
  for (const std::string& line : lines) {
    ++line_number;
    std::size_t eq = line.find('=');
    std::string key = ascii_upper(line.substr(0, eq));
    std::string rest = eq == std::string::npos ? "" : line.substr(eq + 1);
    const bool refused = rest.find_first_of(std::string("\0\r\n", 3)) != std::string::npos;
    if (key == "REPO" && refused) {
      warn(key);
    } else if (key == "REPO") {
      if (expected.repositories.size() == 10) {
        expected.output += message_text(Message::too_many_repositories) + "\r\n";
        expected.fatal = true;
        return expected;
      }
      if (rest.empty() || rest.back() != '/') rest += '/';
      expected.repositories.push_back(rest);
    } else if (key == "WGET") {
      tool = rest;
    } else {
      warn(key);
    }
  }
  std::string tool_name = tool;
  for (char& c : tool_name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  tool_name = tool_name.substr(0, tool_name.find_last_not_of(". ") + 1);
  const std::string extension = tool_name.size() >= 4 ? tool_name.substr(tool_name.size() - 4) : "";
  if (tool.find_first_of(std::string("\0\r\n", 3)) != std::string::npos ||
      memory_system::files().count(tool) == 0 || extension == ".bat" || extension == ".cmd") {
    expected.output += message_text(Message::download_tool_invalid) + "\r\n";
    expected.fatal = true;
  }
  return expected;
}

// Runs read_configuration over `file`; true when it ended the program (with status 1).
bool read_from(const std::string& file, std::size_t chunk) {
  memory_system::reset();
  memory_system::set_read_chunk(chunk);
  memory_system::files()["vorkap.cfg"] = file;
  memory_system::files()["/usr/bin/wget"] = "";
  memory_system::files()["/usr/bin/wget.bat"] = "";
  // A name that a real system would open as wget.bat: the value must be refused for its NUL.
  memory_system::files()[std::string("/usr/bin/wget.bat\0.exe", 22)] = "";
  try {
    read_configuration();
  } catch (const memory_system::ProgramExit& end) {
    MUST(end.status == 1);
    return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::size_t chunk = input.byte() + 1;
  const std::string file = input.rest();
  bool fatal = read_from(file, chunk);
  const Expected expected = model_configuration(file);
  MUST(fatal == expected.fatal);
  MUST(memory_system::output() == expected.output);
  if (!fatal) {
    MUST(repository_count() == static_cast<int>(expected.repositories.size()));
    for (int n = 1; n <= repository_count(); ++n) {
      MUST(repository_url(n) == expected.repositories[static_cast<std::size_t>(n - 1)]);
      MUST(repository_url(n).back() == '/');
    }
    MUST(memory_system::files().count(download_tool_path()) == 1);
  }
  return 0;
}
