// SPDX-License-Identifier: GPL-2.0-or-later
// An exception that nothing catches ends the run as every fatal error does, in one line with
// the fatal status, never with the C++ library's abort and its own words.
#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "catalogue.h"
#include "config.h"
#include "files.h"
#include "platform.h"
#include "startup.h"
#include "vorkap_messages.h"

namespace {

void throw_out_of_range() {
  throw std::out_of_range("row 0");
}

// Nothing on the way out of here may catch: the exception goes straight to the end.
void without_catching(void (*body)()) noexcept {
  body();
}

void ask_for_too_long_a_text() {
  std::string text;
  text.reserve(text.max_size() + 1);
}

TEST(FatalHandlers, EndTheRunInOneLine) {
  if (testsupport::on_win32()) GTEST_SKIP() << "the handlers of this Linux test binary";
  struct Case {
    const char* name;
    void (*body)();
  } cases[] = {
      {"an exception of the program's own", throw_out_of_range},
      {"an exception of the C++ library", ask_for_too_long_a_text},
  };
  for (const auto& c : cases) {
    testsupport::TempDir tmp;
    const std::string output = (tmp / "output").string();
    EXPECT_EXIT(
        {
          // Both streams into one file, which must then hold the one line and nothing else.
          const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
          dup2(fd, STDOUT_FILENO);
          dup2(fd, STDERR_FILENO);
          set_fatal_handlers();
          without_catching(c.body);
        },
        testing::ExitedWithCode(1), "")
        << c.name;
    EXPECT_EQ(testsupport::read_file(tmp / "output"), testsupport::vorkap_line("internal_error"))
        << c.name;
  }
}

// Where a bounds check was meant, a place beyond the table reads as empty and throws nothing.
TEST(FatalHandlers, PlacesBeyondTheTablesReadAsEmpty) {
  reset_catalogue();
  for (std::int32_t row : {-1, 0, 1}) {
    const CatalogueEntry entry = catalogue_row(row);
    EXPECT_EQ(entry.name + entry.version + entry.checksum, "") << row;
    EXPECT_EQ(entry.repository, 0) << row;
  }
  for (int n : {-1, 0, repository_count() + 1}) EXPECT_EQ(repository_url(n), "") << n;
}

}  // namespace
