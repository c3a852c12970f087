// SPDX-License-Identifier: GPL-2.0-or-later
// The repository indexes and the package catalogue.
#include <sys/stat.h>

#include <cctype>

#include "vorkap_under_test.h"

namespace {

using testsupport::read_file;
using testsupport::write_file;
using namespace std::string_literals;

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
      {"the mark's first 8 bytes", "FD-REPOv", false},
      {"another version's mark", "FD-REPOv2", false},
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
      EXPECT_EQ(shown(result), fetching_indexes()) << c.name;
      EXPECT_EQ(result.exit_status, 0) << c.name;
      EXPECT_EQ(work_files(), (std::vector<std::string>{"list.lst", "vorkap.cfg"})) << c.name;
    } else {
      EXPECT_EQ(shown(result), fetching_indexes() + malformed(repo_url("r1"))) << c.name;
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
  EXPECT_EQ(shown(result), fetching_indexes() + no_index(repo_url("r2")) +
                               wget_failed(8, repo_url("r2") + "index.lst") + fetching("one") +
                               unavailable("one") + wget_failed(8, repo_url("r1") + "one.zip") +
                               fetching("three"));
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
  EXPECT_EQ(shown(result), fetching_indexes() + fetching("foo") + fetching("bar"));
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
  EXPECT_EQ(shown(result), fetching_indexes() + not_found("upper"));
  EXPECT_EQ(result.exit_status, 0);
}

TEST_F(IndexesTest, AHeaderOnlyIndexAndNoRepositoryAtAll) {
  write_config({"r1"});
  write_list("FOO,1.0\r\n");
  for (const char* header : {"FD-REPOv1", "FD-REPOv1\t\t\t0"}) {
    write_index("r1", {}, header);
    auto header_only = run();
    EXPECT_EQ(shown(header_only), fetching_indexes() + not_found("foo")) << header;
    EXPECT_EQ(header_only.exit_status, 0) << header;
  }

  write_config({});
  auto none = run();
  EXPECT_EQ(shown(none), fetching_indexes() + not_found("foo"));
  EXPECT_EQ(none.exit_status, 0);
  EXPECT_EQ(work_files(), (std::vector<std::string>{"list.lst", "vorkap.cfg"}));
}

TEST_F(IndexesTest, TheLookupTellsNamesApartByEveryByte) {
  // The catalogue settles most names by their first 8 bytes, zero-padded, without reading
  // the row: each case lists the name with the version installed after a row that differs
  // in one way, whose 2.0 would be fetched if the lookup took it for the listed name.
  struct Case {
    const char* name;
    std::string other_row;
    std::string listed_row;
    std::string list_line;
  } cases[] = {
      {"8 bytes, and 9 with those first", "abcdefghi\t2.0", "abcdefgh\t1.0", "ABCDEFGH,1.0"},
      {"9 bytes, and their first 8", "abcdefgh\t2.0", "abcdefghi\t1.0", "ABCDEFGHI,1.0"},
      {"long names apart past the 8th byte", "packagename1\t2.0", "packagename2\t1.0",
       "PACKAGENAME2,1.0"},
      {"a name, and the same with a NUL at its end", "foo\0\t2.0"s, "foo\t1.0", "FOO,1.0"},
      {"a NUL at the end, and the name without it", "foo\t2.0", "foo\0\t1.0"s, "FOO\0,1.0"s},
      {"2 bytes, and the same padded with NULs to 8", "ab\0\0\0\0\0\0\t2.0"s, "ab\t1.0", "AB,1.0"},
      {"the empty name, and a NUL", "\0\t2.0"s, "\t1.0", ",1.0"},
  };
  write_config({"r1"});
  for (const auto& c : cases) {
    write_index("r1", {c.other_row, c.listed_row});
    write_list(c.list_line + "\r\n");
    auto result = run();
    EXPECT_EQ(shown(result), fetching_indexes()) << c.name;
    EXPECT_EQ(result.exit_status, 0) << c.name;
  }
  // Many names alike in their first 8 bytes, which share the table's slots nearby.
  std::string rows, list;
  for (char c : std::string("abcdefghijklmnopqrstuvwxyz0123456789")) {
    rows += "abcdefgh"s + c + "\t1." + std::to_string(c) + "\n";
    list += "ABCDEFGH"s + c + ",1." + std::to_string(c) + "\r\n";
  }
  write_file(srv() / "r1" / "index.lst", "FD-REPOv1\n" + rows);
  write_list(list);
  auto alike = run();
  EXPECT_EQ(shown(alike), fetching_indexes());
  EXPECT_EQ(alike.exit_status, 0);
  // A name that only begins like a listed one is not found.
  write_index("r1", {"abcdefgh\t1.0", "abcdefghij\t1.0"});
  write_list("ABCDEFGHI,1.0\r\nABCDEFGH\0,1.0\r\n"s);
  auto absent = run();
  EXPECT_EQ(shown(absent), fetching_indexes() + not_found("abcdefghi") + not_found("abcdefgh?"));
  EXPECT_EQ(absent.exit_status, 0);
}

TEST_F(IndexesTest, AStaleWorkingFileIsNeverReadAsAnIndex) {
  // The tool reports success without writing anything: vorkap.tmp from an earlier run
  // (or repository) must not pass for this repository's index.
  write_file(work() / "vorkap.cfg", "REPO=" + repo_url("r1") + "\nWGET=" +
                                        write_tool(tmp_.path(), "silent", "exit 0") + "\n");
  write_file(work() / "vorkap.tmp", "FD-REPOv1\nfoo\t9.0\n");
  write_list("FOO,1.0\r\n");
  auto result = run();
  EXPECT_EQ(shown(result), fetching_indexes() + no_index(repo_url("r1")) + not_found("foo"));
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(work_files(), (std::vector<std::string>{"list.lst", "vorkap.cfg"}));
}

TEST_F(IndexesTest, LinesLeftFromTheLastRepositoryAreNotReadForAFailedOne) {
  write_index("r1", {"foo\t1.0"});
  write_config({"r1", "r2"});
  write_list("BAR,1.0\r\n");
  write_file(work() / "vorkap.tmp", "FD-REPOv1\nbar\t9.0\n");
  auto result = run();
  EXPECT_EQ(shown(result), fetching_indexes() + no_index(repo_url("r2")) +
                               wget_failed(8, repo_url("r2") + "index.lst") + not_found("bar"));
  EXPECT_EQ(result.exit_status, 2);
}

// The fourth field of a real header counts the package lines. An index cut short where the
// server gave no length passes wget's check, and its last row may end inside its version: 1.1
// of 1.10 would miss an update without a word. A counted index also ends with a line end, as
// generated ones do, so a cut inside its last row is seen too. Each case is a test of its own,
// as each is a run.
struct CountedIndex {
  const char* name;
  std::string header;
  std::vector<std::string> rows;
  bool used;
  bool ends_in_line_end = true;
};

const CountedIndex counted_indexes[] = {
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
    {"a count of 0 over a row", "FD-REPOv1\t\t\t0", {"foo\t1.9"}, false},
    {"a count beyond any index", "FD-REPOv1\t\t\t99999999999999999999", {"foo\t1.9"}, false},
    {"no fourth field", "FD-REPOv1\tBuild time: 1\tbase", {"foo\t1.1"}, true},
    {"a fourth field that is no number", "FD-REPOv1\t\t\t2 rows", {"foo\t1.1"}, true},
    {"an empty fourth field", "FD-REPOv1\t\t\t\t5", {"foo\t1.1"}, true},
    {"cut inside the last row", "FD-REPOv1\t\t\t2", {"bar\t1.0", "foo\t1.1"}, false, false},
    {"cut between CR and LF", "FD-REPOv1\t\t\t2", {"bar\t1.0", "foo\t1.9\r"}, false, false},
    {"a counted header alone, cut", "FD-REPOv1\t\t\t0", {}, false, false},
    {"uncounted, without a line end", "FD-REPOv1\tBuild time: 1", {"foo\t1.1"}, true, false},
};

void PrintTo(const CountedIndex& counted, std::ostream* out) {
  *out << counted.name;
}

class CountedIndexTest : public IndexesTest, public ::testing::WithParamInterface<CountedIndex> {};

// The case's name in the letters and digits a test name takes: "cut short" is CutShort.
std::string counted_index_name(const ::testing::TestParamInfo<CountedIndex>& info) {
  std::string name;
  bool word_start = true;
  for (const char* at = info.param.name; *at != 0; ++at) {
    const auto c = static_cast<unsigned char>(*at);
    if (!std::isalnum(c)) {
      word_start = true;
      continue;
    }
    name += static_cast<char>(word_start ? std::toupper(c) : c);
    word_start = false;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(AnIndexMustHoldTheRowsItsHeaderCounts, CountedIndexTest,
                         ::testing::ValuesIn(counted_indexes), counted_index_name);

TEST_P(CountedIndexTest, Case) {
  const CountedIndex& c = GetParam();
  write_index("r2", {"foo\t1.10"});
  const std::string from_r2 = publish("r2", "foo");
  write_config({"r1", "r2"});
  write_list("FOO,1.9\r\n");
  write_index("r1", c.rows, c.header);
  if (!c.ends_in_line_end) {
    const std::string text = read_file(srv() / "r1" / "index.lst");
    write_file(srv() / "r1" / "index.lst", text.substr(0, text.size() - 1));
  }
  auto result = run();
  if (c.used) {
    // r1's row is the first of its name: 1.9 is up to date, 1.1 older.
    EXPECT_EQ(shown(result), fetching_indexes());
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(dl_files().empty());
  } else {
    // None of r1's rows is used, so r2's 1.10 is fetched; the run says r1 failed, and why:
    // the header's count as written against the rows, or the missing line end.
    std::size_t at = 0;
    for (int field = 0; field < 3; ++field) at = c.header.find('\t', at) + 1;
    const Shown cause = c.ends_in_line_end
                            ? vorkap_cause("index_rows_counted",
                                           c.header.substr(at) + vorkap_message("index_rows_held") +
                                               std::to_string(c.rows.size()))
                            : vorkap_cause("index_no_final_line_end");
    EXPECT_EQ(shown(result),
              fetching_indexes() + no_index(repo_url("r1")) + cause + fetching("foo"));
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(read_file(dl() / "foo.zip"), from_r2);
  }
  EXPECT_EQ(work_files(), (std::vector<std::string>{"list.lst", "vorkap.cfg"}));
}

}  // namespace
