// SPDX-License-Identifier: GPL-2.0-or-later
#include "config.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "fatal.h"
#include "fields.h"
#include "messages.h"
#include "system_files.h"
#include "text.h"

namespace {

constexpr int config_file = 1;

// The first `repositories_read` hold the REPO lines' URLs; a fixed array, as a run takes
// only a few, costs no growing.
std::string repositories[max_repositories];
int repositories_read = 0;
std::string tool_path;
const std::string no_repository;  // repository_url of a number outside the list

// Windows starts a .bat or .cmd file through its command interpreter, which would read
// & | < > ^ in a URL or a package name as commands of its own. Windows also drops the dots
// and blanks at the end of a name, so "wget.bat." is the same batch file. Refused on every
// platform, so that one vorkap.cfg means the same everywhere.
bool is_batch_file(const std::string& path) {
  const std::string name = to_lower(path);
  // The name without its final dots and blanks; of a name of nothing else, none is kept.
  const std::string_view kept = std::string_view(name).substr(0, name.find_last_not_of(". ") + 1);
  return kept.ends_with(".bat") || kept.ends_with(".cmd");
}

// Opening a file and starting a program stop at a NUL byte, while the checks here read the
// whole value: "w.bat<NUL>.exe" would pass as no batch file and then start w.bat. A DOS
// program's command tail ends at its first CR, so a CR (or an LF) in a URL would cut Wget's
// arguments there, before -q and -O.
bool holds_nul_or_line_break(const std::string& value) {
  return value.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos;
}

// The warning, and under it the line it is about, counted from 1.
void warn_unknown_setting(const std::string& key, std::uint32_t line_number) {
  print_problem_line(message_text(Message::unknown_setting, key));
  print_cause(Message::setting_line, number_text(line_number));
}

}  // namespace

void read_configuration() {
  open_text_file(config_file, "vorkap.cfg");
  repositories_read = 0;
  tool_path.clear();
  std::string store;
  for (std::uint32_t line_number = 1; !end_of_file(config_file); ++line_number) {
    std::string_view line;
    read_line(config_file, line, store);
    if (line_number == 1) drop_byte_order_mark(line);
    // The key is the text before the first "="; the value, the whole rest of the line.
    std::size_t at = 0;
    const std::string key = to_upper(std::string(split_field(line, '=', at)));
    const std::string value(line.substr(at));
    if (key == "REPO") {
      std::string url = value;
      if (holds_nul_or_line_break(url)) {
        warn_unknown_setting(key, line_number);
        continue;
      }
      if (repositories_read == max_repositories)
        fatal_error(message_text(Message::too_many_repositories));
      if (!url.ends_with('/')) url += '/';
      repositories[repositories_read++] = std::move(url);
    } else if (key == "WGET") {
      tool_path = sys::path_from_text(value);
    } else {
      warn_unknown_setting(key, line_number);
    }
  }
  close_file(config_file);
  if (holds_nul_or_line_break(tool_path) || !file_exists(tool_path) || is_batch_file(tool_path))
    fatal_error(message_text(Message::download_tool_invalid));
}

int repository_count() {
  return repositories_read;
}

const std::string& repository_url(int n) {
  return n >= 1 && n <= repository_count() ? repositories[static_cast<size_t>(n - 1)]
                                           : no_repository;
}

const std::string& download_tool_path() {
  return tool_path;
}
