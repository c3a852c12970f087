// SPDX-License-Identifier: GPL-2.0-or-later
// The metadata files the directory search leaves out by their DOS attributes.

#include <gtest/gtest.h>

#include <algorithm>

#include "tandel_under_test.h"

namespace tandel_test {
namespace {

// As DOS's search with attribute mask 0: hidden and system files are left out; read-only
// and archived ones are ordinary files.
TEST(Scan, HiddenAndSystemFilesAreLeftOut) {
  struct Row {
    const char* name;
    unsigned attributes;
    bool listed;
  };
  const Row rows[] = {{"PLAIN", 0x00, true},   {"RDONLY", 0x01, true},  {"HIDDEN", 0x02, false},
                      {"SYSTEM", 0x04, false}, {"ARCHIVE", 0x20, true}, {"HIDSYS", 0x06, false},
                      {"RDHID", 0x03, false}};
  Installation tree;
  std::vector<std::string> expected;
  for (const auto& row : rows) {
    tree.add(std::string(row.name) + ".LSM", "Begin3\nVersion: 1.0\n");
    if (!set_dos_attributes(tree.appinfo() / (std::string(row.name) + ".LSM"), row.attributes))
      GTEST_SKIP() << "files here carry no DOS attributes";
    if (row.listed) expected.push_back(std::string(row.name) + ",1.0");
  }
  std::sort(expected.begin(), expected.end());
  testsupport::RunResult result = tree.run();
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(sorted_records(testsupport::read_file(tree.list())), expected);
}

}  // namespace
}  // namespace tandel_test
