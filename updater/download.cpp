// SPDX-License-Identifier: GPL-2.0-or-later
#include "download.h"

#include <cstdint>
#include <iterator>

#include "child.h"
#include "config.h"
#include "messages.h"
#include "text.h"

namespace {

// Wget's documented exit statuses from 1 on, in words.
constexpr Message wget_status_words[] = {
    Message::wget_generic_error,   Message::wget_parse_error,  Message::wget_file_error,
    Message::wget_network_failure, Message::wget_ssl_failure,  Message::wget_authentication_failure,
    Message::wget_protocol_error,  Message::wget_server_error,
};

}  // namespace

int run_download(const std::string& url, const std::string& output_path) {
  // Three arguments whatever blanks they hold; -O is joined to the path as the tool expects.
  const std::string arguments[] = {url, "-q", "-O" + output_path};
  return run_program(download_tool_path(), arguments);
}

void print_download_cause(int status, const std::string& url) {
  if (status == -1) {
    print_cause(Message::wget_not_started, url);
    return;
  }
  const bool in_words = status >= 1 && status <= static_cast<int>(std::size(wget_status_words));
  // The number as Windows shows an exit code, which may be an NTSTATUS above 2^31.
  print_cause(Message::wget_status, number_text(static_cast<std::uint32_t>(status)),
              in_words ? wget_status_words[status - 1] : Message::wget_status_unnamed, url);
}
