// SPDX-License-Identifier: GPL-2.0-or-later
// The line field reader.
#include "fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Both vectors need one entry per call, since the loop indexes them with the same i.
struct FieldCase {
  std::string line;
  std::vector<std::string> fields;
  std::vector<std::size_t> positions;  // from 1, as the readers' messages count
};

TEST(SplitField, SplitsAtEachSeparator) {
  // In "a,b" the first call stops past the comma (at 2, position 3) and the second at the end (at
  // 3, position 4); further calls give "" and leave at there.
  const FieldCase cases[] = {
      {"a,b", {"a", "b", "", ""}, {3, 4, 4, 4}},
      {"a,,b", {"a", "", "b"}, {3, 4, 5}},
      {",a", {"", "a"}, {2, 3}},
      {"a,", {"a", ""}, {3, 3}},
      {"abc", {"abc", ""}, {4, 4}},
      {"", {"", ""}, {1, 1}},
      {"a , b", {"a ", " b"}, {4, 6}},
  };
  for (const auto& c : cases) {
    std::size_t at = 0;
    for (size_t i = 0; i < c.fields.size(); ++i) {
      EXPECT_EQ(split_field(c.line, ',', at), c.fields[i]) << "'" << c.line << "' call " << i + 1;
      EXPECT_EQ(at + 1, c.positions[i]) << "'" << c.line << "' call " << i + 1;
    }
  }
}

TEST(SplitField, TheRestOfTheLineKeepsLaterSeparators) {
  const std::string_view line = "REPO=a=b";
  std::size_t at = 0;
  EXPECT_EQ(split_field(line, '=', at), "REPO");
  // at is 5 here, just past the first '='.
  EXPECT_EQ(line.substr(at), "a=b");
  const std::string_view bare = "REPO";
  at = 0;
  EXPECT_EQ(split_field(bare, '=', at), "REPO");
  // Without a separator at stops at the size, 4; one further and substr would throw
  // std::out_of_range.
  EXPECT_EQ(bare.substr(at), "");
}

TEST(SplitField, TabSeparatesIndexRows) {
  const std::string_view line = "foo\t1.0\tA tool, small\tdeadbeef\textra";
  std::size_t at = 0;
  EXPECT_EQ(split_field(line, '\t', at), "foo");
  EXPECT_EQ(split_field(line, '\t', at), "1.0");
  // The comma stays in the field because only the separator passed in splits.
  EXPECT_EQ(split_field(line, '\t', at), "A tool, small");
  EXPECT_EQ(split_field(line, '\t', at), "deadbeef");
}

}  // namespace
