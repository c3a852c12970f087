// SPDX-License-Identifier: GPL-2.0-or-later
// The repository indexes and the package catalogue.
#include <sys/stat.h>

#include "vorkap_under_test.h"

namespace {

using testsupport::read_file;
using testsupport::write_file;

class IndexesTest : public VorkapTest {
 protected:
  std::vector<std::string> requests_for(const std::string& suffix) {
    std::vector<std::string> found;
    for (const auto& path : server().requests())
      if (path.size() >= suffix.size() &&
          path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
        found.push_back(path);
    return found;
  }
};

TEST_F(IndexesTest, HeaderMustBeginWithTheMark) {
  struct Case {
    const char* name;
    std::string header;
    bool accepted;
  } cases[] = {
      {"the mark alone", "FD-REPOv1", true},
      {"the mark and more", "FD-REPOv1 generated today", true},
      {"the mark and a TAB", "FD-REPOv1\tx", true},
      {"other letter case", "fd-repov1", false},
      {"shorter", "FD-REPO", false},
      {"a byte-order mark first",
       "\xEF\xBB\xBF"
       "FD-REPOv1",
       false},
      {"an empty file", "", false},
  };
  write_list("FOO,1.0\r\n");
  write_config({"r1", "r2"});
  write_index("r2", {"foo\t1.0"});
  for (const auto& c : cases) {
    if (c.header.empty())
      write_file(srv() / "r1" / "index.lst", "");
    else
      write_index("r1", {"foo\t1.0"}, c.header);
    auto result = run();
    if (c.accepted) {
      EXPECT_EQ(result.out, fetching_indexes()) << c.name;
      EXPECT_EQ(result.exit_status, 0) << c.name;
      EXPECT_EQ(work_files(), (std::vector<std::string>{"list.lst", "vorkap.cfg"})) << c.name;
    } else {
      EXPECT_EQ(result.out, fetching_indexes() + malformed(repo_url("r1"))) << c.name;
      EXPECT_EQ(result.exit_status, 1) << c.name;
      EXPECT_EQ(work_files(), (std::vector<std::string>{"list.lst", "vorkap.cfg", "vorkap.tmp"}))
          << c.name;
    }
  }
  EXPECT_EQ(requests_for("r2/index.lst").size(), 3u) << "no index after a malformed one";
}

TEST_F(IndexesTest, AFailedRepositoryIsSkippedAndTheOthersRead) {
  write_index("r1", {"one\t1.0"});
  write_index("r3", {"three\t1.0", "one\t0.5"});
  publish("r3", "three");
  write_config({"r1", "r2", "r3"});
  write_list("ONE,0.9\r\nTHREE,0.9\r\n");
  auto result = run();
  EXPECT_EQ(result.out, fetching_indexes() + no_index(repo_url("r2")) + fetching("one") +
                            unavailable("one") + fetching("three"));
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(work_files(), (std::vector<std::string>{"list.lst", "vorkap.cfg"}));
  EXPECT_EQ(dl_files(), std::vector<std::string>{"three.zip"});
  EXPECT_EQ(requests_for(".zip"), (std::vector<std::string>{"/r1/one.zip", "/r3/three.zip"}));
}

TEST_F(IndexesTest, TheFirstRowOfANameWins) {
  write_index("r1", {"foo\t1.1", "foo\t3.0"});
  write_index("r2", {"foo\t2.0", "bar\t2.0"});
  const std::string foo = publish("r1", "foo");
  publish("r2", "foo");
  publish("r2", "bar");
  write_config({"r1", "r2"});
  write_list("FOO,1.0\r\nBAR,1.0\r\n");
  auto result = run();
  EXPECT_EQ(result.out, fetching_indexes() + fetching("foo") + fetching("bar"));
  EXPECT_EQ(read_file(dl() / "foo.zip"), foo);
  EXPECT_EQ(requests_for(".zip"), (std::vector<std::string>{"/r1/foo.zip", "/r2/bar.zip"}));
}

TEST_F(IndexesTest, RowsOfEveryShape) {
  // A row without TAB is all name; an empty row has an empty name; upper case never matches.
  write_index("r1", {"header-only-row", "", "lonely", "UPPER\t2.0", "tabbed\t\t",
                     "more\t1.0\tdesc\tabc\textra"});
  write_config({"r1"});
  write_list("LONELY,\r\nUPPER,1.0\r\nTABBED,\r\nMORE,1.0\r\n\r\n");
  auto result = run();
  EXPECT_EQ(result.out, fetching_indexes() + not_found("upper"));
  EXPECT_EQ(result.exit_status, 0);
}

TEST_F(IndexesTest, AHeaderOnlyIndexAndNoRepositoryAtAll) {
  write_index("r1", {});
  write_config({"r1"});
  write_list("FOO,1.0\r\n");
  auto header_only = run();
  EXPECT_EQ(header_only.out, fetching_indexes() + not_found("foo"));
  EXPECT_EQ(header_only.exit_status, 0);

  write_config({});
  auto none = run();
  EXPECT_EQ(none.out, fetching_indexes() + not_found("foo"));
  EXPECT_EQ(none.exit_status, 0);
  EXPECT_EQ(work_files(), (std::vector<std::string>{"list.lst", "vorkap.cfg"}));
}

TEST_F(IndexesTest, AStaleWorkingFileIsNeverReadAsAnIndex) {
  // The tool reports success without writing anything: vorkap.tmp from an earlier run
  // (or repository) must not pass for this repository's index.
  write_file(work() / "vorkap.cfg", "REPO=" + repo_url("r1") + "\nWGET=" +
                                        write_tool(tmp_.path(), "silent", "exit 0") + "\n");
  write_file(work() / "vorkap.tmp", "FD-REPOv1\nfoo\t9.0\n");
  write_list("FOO,1.0\r\n");
  auto result = run();
  EXPECT_EQ(result.out, fetching_indexes() + no_index(repo_url("r1")) + not_found("foo"));
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(work_files(), (std::vector<std::string>{"list.lst", "vorkap.cfg"}));
}

TEST_F(IndexesTest, LinesLeftFromTheLastRepositoryAreNotReadForAFailedOne) {
  write_index("r1", {"foo\t1.0"});
  write_config({"r1", "r2"});
  write_list("BAR,1.0\r\n");
  write_file(work() / "vorkap.tmp", "FD-REPOv1\nbar\t9.0\n");
  auto result = run();
  EXPECT_EQ(result.out, fetching_indexes() + no_index(repo_url("r2")) + not_found("bar"));
  EXPECT_EQ(result.exit_status, 2);
}

TEST_F(IndexesTest, AnIndexMustHoldTheRowsItsHeaderCounts) {
  // The fourth field of a real header counts the package lines. An index cut short where
  // the server gave no length passes wget's check, and its last row may end inside its
  // version: 1.1 of 1.10 would miss an update without a word. A counted index also ends
  // with a line end, as generated ones do, so a cut inside its last row is seen too.
  struct Case {
    const char* name;
    std::string header;
    std::initializer_list<std::string> rows;
    bool used;
    bool ends_in_line_end = true;
  } cases[] = {
      {"the count holds",
       "FD-REPOv1\tBuild time: 1700000000\tbase\t2",
       {"bar\t1.0", "foo\t1.9"},
       true},
      {"cut short", "FD-REPOv1\tBuild time: 1700000000\tbase\t3", {"bar\t1.0", "foo\t1.1"}, false},
      {"more rows than counted",
       "FD-REPOv1\tBuild time: 1\tbase\t1",
       {"bar\t1.0", "foo\t1.9"},
       false},
      {"an empty last line is a row", "FD-REPOv1\t\t\t3", {"bar\t1.0", "foo\t1.9", ""}, true},
      {"leading zeros", "FD-REPOv1\t\t\t0002", {"bar\t1.0", "foo\t1.9"}, true},
      {"a count beyond any index", "FD-REPOv1\t\t\t99999999999999999999", {"foo\t1.9"}, false},
      {"no fourth field", "FD-REPOv1\tBuild time: 1\tbase", {"foo\t1.1"}, true},
      {"a fourth field that is no number", "FD-REPOv1\t\t\t2 rows", {"foo\t1.1"}, true},
      {"an empty fourth field", "FD-REPOv1\t\t\t\t5", {"foo\t1.1"}, true},
      {"cut inside the last row", "FD-REPOv1\t\t\t2", {"bar\t1.0", "foo\t1.1"}, false, false},
      {"cut between CR and LF", "FD-REPOv1\t\t\t2", {"bar\t1.0", "foo\t1.9\r"}, false, false},
      {"a counted header alone, cut", "FD-REPOv1\t\t\t0", {}, false, false},
      {"uncounted, without a line end", "FD-REPOv1\tBuild time: 1", {"foo\t1.1"}, true, false},
  };
  write_index("r2", {"foo\t1.10"});
  const std::string from_r2 = publish("r2", "foo");
  write_config({"r1", "r2"});
  write_list("FOO,1.9\r\n");
  for (const auto& c : cases) {
    write_index("r1", c.rows, c.header);
    if (!c.ends_in_line_end) {
      const std::string text = read_file(srv() / "r1" / "index.lst");
      write_file(srv() / "r1" / "index.lst", text.substr(0, text.size() - 1));
    }
    std::filesystem::remove_all(dl());
    std::filesystem::create_directory(dl());
    auto result = run();
    if (c.used) {
      // r1's row is the first of its name: 1.9 is up to date, 1.1 older.
      EXPECT_EQ(result.out, fetching_indexes()) << c.name;
      EXPECT_EQ(result.exit_status, 0) << c.name;
      EXPECT_TRUE(dl_files().empty()) << c.name;
    } else {
      // None of r1's rows is used, so r2's 1.10 is fetched; the run says r1 failed.
      EXPECT_EQ(result.out, fetching_indexes() + no_index(repo_url("r1")) + fetching("foo"))
          << c.name;
      EXPECT_EQ(result.exit_status, 2) << c.name;
      EXPECT_EQ(read_file(dl() / "foo.zip"), from_r2) << c.name;
    }
    EXPECT_EQ(work_files(), (std::vector<std::string>{"list.lst", "vorkap.cfg"})) << c.name;
  }
}

}  // namespace
