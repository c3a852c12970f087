// SPDX-License-Identifier: GPL-2.0-or-later
// The catalogue's lookup over more rows than its table starts with, so that it grows
// several times while names repeat within one index and across repositories.
#include "vorkap_under_test.h"

namespace {

using testsupport::write_file;

class CatalogueScaleTest : public VorkapTest {
 protected:
  void write_rows(const std::string& repo, const std::string& rows) {
    write_file(srv() / repo / "index.lst", "FD-REPOv1\n" + rows);
  }
};

TEST_F(CatalogueScaleTest, EveryNameFindsItsFirstRowAfterTheTableHasGrown) {
  constexpr int names = 5000;
  std::string first, second, list;
  for (int i = 0; i < names; ++i) {
    const std::string name = "p" + std::to_string(i);
    // Each name's first row matches the list; any later row would draw a download.
    first += name + "\t1." + std::to_string(i) + "\n";
    if (i % 7 == 0) first += name + "\t9.0\n";
    second += name + "\t8.0\n";
    list += "P" + std::to_string(i) + ",1." + std::to_string(i) + "\r\n";
  }
  second += "q\t1.0\n";
  list += "Q,1.0\r\nNOWHERE,1.0\r\n";
  write_rows("r1", first);
  write_rows("r2", second);
  write_config({"r1", "r2"});
  write_list(list);
  auto result = run();
  EXPECT_EQ(shown(result), fetching_indexes() + not_found("nowhere"));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_TRUE(dl_files().empty());
}

}  // namespace
