#include "config.h"

#include <vector>

#include "fatal.h"
#include "fields.h"
#include "messages.h"
#include "text.h"

namespace {

constexpr int config_file = 1;

std::vector<std::string> repositories;
std::string tool_path;

}  // namespace

void read_configuration() {
  open_text_file(config_file, "vorkap.cfg");
  repositories.clear();
  tool_path.clear();
  set_field_separator('=');
  std::string line;
  while (!end_of_file(config_file)) {
    read_line(config_file, line);
    start_field_line(line);
    const std::string key = to_upper(next_field());
    if (key == "REPO") {
      if (static_cast<int>(repositories.size()) == max_repositories)
        fatal_error(message_text(Message::too_many_repositories));
      std::string url = rest_of_field_line();
      if (right_text(url, 1) != "/") url += '/';
      repositories.push_back(url);
    } else if (key == "WGET") {
      tool_path = rest_of_field_line();
    } else {
      print_text(message_text(Message::unknown_setting));
      print_line(key);
    }
  }
  close_file(config_file);
  if (!file_exists(tool_path)) fatal_error(message_text(Message::download_tool_invalid));
}

int repository_count() {
  return static_cast<int>(repositories.size());
}

const std::string& repository_url(int n) {
  return repositories.at(static_cast<size_t>(n - 1));
}

const std::string& download_tool_path() {
  return tool_path;
}
