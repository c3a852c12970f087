// SPDX-License-Identifier: GPL-2.0-or-later
// The line field reader.
#include "fields.h"

#include <gtest/gtest.h>

namespace {

// Checks a reader that keeps its separator and current line between calls: set the separator,
// start a line, then take fields one by one. Each entry of `positions` belongs to the call with
// the same index, so both lists need equal length.
struct FieldCase {
  std::string line;
  std::vector<std::string> fields;
  std::vector<Position> positions;
};

TEST(NextField, SplitsAtEachSeparator) {
  // A position counts from 1 and is where the next field starts, at most one past the end: "a,b"
  // gives 3, then 4, and further calls return empty fields and stay at 4.
  const FieldCase cases[] = {
      {"a,b", {"a", "b", "", ""}, {3, 4, 4, 4}},
      {"a,,b", {"a", "", "b"}, {3, 4, 5}},
      {",a", {"", "a"}, {2, 3}},
      {"a,", {"a", ""}, {3, 3}},
      {"abc", {"abc", ""}, {4, 4}},
      {"", {"", ""}, {1, 1}},
      {"a , b", {"a ", " b"}, {4, 6}},
  };
  set_field_separator(',');
  for (const auto& c : cases) {
    start_field_line(c.line);
    for (size_t i = 0; i < c.fields.size(); ++i) {
      EXPECT_EQ(next_field(), c.fields[i]) << "'" << c.line << "' call " << i + 1;
      EXPECT_EQ(field_position(), c.positions[i]) << "'" << c.line << "' call " << i + 1;
    }
  }
}

TEST(NextField, TheRestOfTheLineKeepsLaterSeparators) {
  set_field_separator('=');
  start_field_line("REPO=a=b");
  EXPECT_EQ(next_field(), "REPO");
  // Only the first "=" was consumed.
  EXPECT_EQ(rest_of_field_line(), "a=b");
  start_field_line("REPO");
  EXPECT_EQ(next_field(), "REPO");
  EXPECT_EQ(rest_of_field_line(), "");
}

TEST(NextField, TabSeparatesIndexRows) {
  set_field_separator('\t');
  start_field_line("foo\t1.0\tA tool, small\tdeadbeef\textra");
  EXPECT_EQ(next_field(), "foo");
  EXPECT_EQ(next_field(), "1.0");
  EXPECT_EQ(next_field(), "A tool, small");
  EXPECT_EQ(next_field(), "deadbeef");
}

}  // namespace
