// SPDX-License-Identifier: GPL-2.0-or-later
// TANDEL's walk over the metadata files and the records it writes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "tandel_under_test.h"

namespace tandel_test {
namespace {

using testsupport::RunResult;

struct MetadataCase {
  const char* name;                   // of the metadata file
  std::string bytes;                  // its content
  std::optional<std::string> record;  // what the list holds for it, without CR LF
};

const std::string nul(1, '\0');

std::string lines_of_13_bytes(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += "Title: abcd\r\n";
  return lines;
}

// One tree holds all of them, so the table is also a walk over many files.
const MetadataCase metadata_cases[] = {
    // Byte 7 is the line feed of a six-byte first line with CR LF, or the second line's first.
    {"CRLF.LSM", "Begin3\r\nTitle: x\r\nVersion: 1.0\r\nEnd\r\n", "CRLF,1.0"},
    {"LF.LSM", "Begin3\nTitle: x\nVersion: 1.0\nEnd\n", "LF,1.0"},
    {"SIXTH.LSM", "XXXXXXVersion: 1.0\n", std::nullopt},
    {"SEVENTH.LSM", "XXXXXXXVersion: 1.0\n", "SEVENTH,1.0"},
    {"FIRST.LSM", "Version: 1.0\r\nTitle: x\r\n", std::nullopt},
    {"FIRST2.LSM", "Version: 1.0\nVersion: 2.0\n", "FIRST2,2.0"},
    {"LOWER.LSM", "Begin3\nversion: 1.0\n", std::nullopt},
    {"BLANK.LSM", "Begin3\n Version: 1.0\n", std::nullopt},
    {"TABBED.LSM", "Begin3\n\tVersion: 1.0\n", std::nullopt},
    {"TIGHT.LSM", "Begin3\nVersion:1.0\n", "TIGHT,1.0"},
    {"BLANKS.LSM", "Begin3\nVersion: \t 1.0 beta  \r\n", "BLANKS,1.0 beta  "},
    {"TABS.LSM", "Begin3\nVersion:\t1.0\tx\t\n", "TABS,1.0\tx\t"},
    {"LATER.LSM", "Begin3\nVersion:   \r\n\r\n \t \n2.0\n", "LATER,2.0"},
    {"NOTEXT.LSM", "Begin3\nVersion:  \r\n  \r\n", std::nullopt},
    {"PARTIAL.LSM", "Begin3\nVer\nVersion: 1.5\n", "PARTIAL,1.5"},
    {"DIFFERS.LSM", "Begin3\nVersionX: 9\nVersio\nVersion: 1.6\n", "DIFFERS,1.6"},
    {"CUTKEY.LSM", "Begin3\nVersio", std::nullopt},
    {"TWICE.LSM", "Begin3\nVersion: 1.1\nVersion: 2.2\n", "TWICE,1.1"},
    {"CUT.LSM", "Begin3\nVersion: 1.7", "CUT,1.7"},
    {"CUTBLANK.LSM", "Begin3\nVersion: 1.7  ", "CUTBLANK,1.7  "},
    {"CTRLZ.LSM", "Begin3\nVersion: 1.8\x1a junk\n", "CTRLZ,1.8"},
    {"CRCTRLZ.LSM", "Begin3\nVersion: 1.9\r\x1a junk\n", "CRCTRLZ,1.9"},
    {"ZSKIPPED.LSM", "Begin3\nTitle: x\r\x1a\nVersion: 1.0\n", std::nullopt},
    {"ZFIRST.LSM", "Begin3\n\x1aVersion: 1.0\n", std::nullopt},
    {"HIGH.LSM", "Begin3\nVersion: \xe9t\xe9 \xff\n", "HIGH,\xe9t\xe9 \xff"},
    {"HIGHSTART.LSM",
     "Begin3\nVersion:\xa0"
     "1.0\n",
     "HIGHSTART,\xa0"
     "1.0"},
    {"COMMA.LSM", "Begin3\nVersion: 1.0,beta\n", "COMMA,1.0,beta"},
    // Text mode drops one carriage return at a time: of two in a row, the second stays.
    {"TWOCR.LSM", "Begin3\nVersion: 1.0\r\r\n", "TWOCR,1.0\r"},
    {"CRINSIDE.LSM", "Begin3\nVersion: 1.\r0\n", "CRINSIDE,1.0"},
    {"NUL.LSM", "Begin3\n" + nul + "Version: 1.0\nVersion: 1" + nul + "2\n", "NUL,1" + nul + "2"},
    {"SHORT.LSM", "Versi", std::nullopt},
    {"EMPTY.LSM", "", std::nullopt},
    {"SEVEN.LSM", "1234567", std::nullopt},
    {"EIGHT.LSM", "1234567V", std::nullopt},
    {"JUNK.LSM", "\x01\xfe\x80" + nul + "\x7f\r\r\r\x1b\xff\xff\n\n\x01", std::nullopt},
    {"LONGLINE.LSM", "Begin3\n" + std::string(100000, 'a') + "\nVersion: 3.0\n", "LONGLINE,3.0"},
    {"LONGVER.LSM", "Begin3\nVersion: " + std::string(5000, '7') + "\n",
     "LONGVER," + std::string(5000, '7')},
    // A carriage return at every offset of the read buffer, one line feed after it.
    {"BOUNDARY.LSM", "Begin3\r\n" + lines_of_13_bytes(600) + "Version: 4.0\r\n", "BOUNDARY,4.0"},
    // Names as stored, the extension matched without regard to case.
    {"small.lsm", "Begin3\nVersion: 1.0\n", "small,1.0"},
    {"Mixed.LsM", "Begin3\nVersion: 1.0\n", "Mixed,1.0"},
};

TEST(Scan, TableOfMetadataFiles) {
  Installation tree;
  std::vector<std::string> expected;
  for (const auto& row : metadata_cases) {
    tree.add(row.name, row.bytes);
    if (row.record && !names_a_device(row.name)) expected.push_back(*row.record);
  }
  std::sort(expected.begin(), expected.end());

  RunResult result = tree.run();
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "");
  std::vector<std::string> records = sorted_records(testsupport::read_file(tree.list()));
  EXPECT_EQ(records, expected);
  for (const auto& row : metadata_cases) {
    std::string name = row.name;
    std::string start = name.substr(0, name.find('.')) + ",";
    auto found = std::find_if(records.begin(), records.end(),
                              [&](const std::string& r) { return r.rfind(start, 0) == 0; });
    EXPECT_EQ(found != records.end(), row.record.has_value() && !names_a_device(name))
        << "row " << name;
  }
}

// What the search returns: ordinary files whose extension is LSM, not hidden, each once.
TEST(Scan, OnlyOrdinaryMetadataFilesAreListed) {
  Installation tree;
  const std::string version = "Begin3\nVersion: 1.0\n";
  tree.add("GOOD.LSM", version);
  tree.add("two.dots.lsm", version);
  tree.add("DIR.LSM/INNER.LSM", version);
  tree.add(".HIDDEN.LSM", version);
  tree.add("OTHER.TXT", version);
  tree.add("OTHER.LSM.BAK", version);
  tree.add("LSM", version);
  tree.add("OTHERLSM", version);
  tree.add("NESTED/DEEP.LSM", version);
  std::vector<std::string> expected = {"GOOD,1.0", "two,1.0"};
  if (!on_win32()) {
    std::filesystem::create_symlink("GOOD.LSM", tree.appinfo() / "LINK.LSM");
    std::filesystem::create_symlink("NESTED", tree.appinfo() / "LINKDIR.LSM");
    std::filesystem::create_symlink("MISSING.LSM", tree.appinfo() / "DANGLING.LSM");
    // Names no DOS search returns, which would break the list's lines.
    tree.add("A,B.LSM", version);
    tree.add("NEW\nLINE.LSM", version);
    expected.push_back("LINK,1.0");
  }
  std::sort(expected.begin(), expected.end());
  RunResult result = tree.run();
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(sorted_records(testsupport::read_file(tree.list())), expected);
}

// A Linux copy of a FreeDOS tree may spell the metadata folder in any case, or hold both.
TEST(Scan, MetadataFolderIsFoundWhateverItsCase) {
  if (on_win32()) GTEST_SKIP() << "Win32 folders have one name whatever the case";
  Installation lower("appinfo");
  lower.add("fdisk.lsm", "Begin3\nVersion: 1.3\n");
  RunResult result = lower.run();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(testsupport::read_file(lower.list()), "fdisk,1.3\r\n");

  // Files in every such folder, each read from its own folder.
  Installation both("APPINFO");
  both.add("FDISK.LSM", "Begin3\nVersion: 1.0\n");
  testsupport::write_file(both.dosdir() / "appinfo" / "MEM.LSM", "Begin3\nVersion: 2.0\n");
  testsupport::write_file(both.dosdir() / "AppInfo" / "edit.lsm", "Begin3\nVersion: 3.0\n");
  std::filesystem::create_symlink("APPINFO", both.dosdir() / "appINFO");
  testsupport::write_file(both.dosdir() / "APPINFOX" / "NOT.LSM", "Begin3\nVersion: 1.0\n");
  result = both.run();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(sorted_records(testsupport::read_file(both.list())),
            (std::vector<std::string>{"FDISK,1.0", "MEM,2.0", "edit,3.0"}));
}

// Files that give one package name without regard to case, as unpacking packages of both
// spellings on Linux leaves them: the list holds the name once, from the file modified last,
// so that the package is not fetched again on every run.
TEST(Scan, OnePackageNameFromTheFileModifiedLast) {
  struct Row {
    const char* what;
    std::vector<std::string> files;  // paths under DOSDIR, the oldest first
    std::string record;
    bool on_win32_too = false;  // a pair a folder that ignores case can hold
  };
  const Row rows[] = {
      {"one folder", {"APPINFO/FDISK.LSM", "APPINFO/fdisk.lsm"}, "fdisk,1.3.16"},
      {"one folder, the upper case newer",
       {"APPINFO/fdisk.lsm", "APPINFO/FDISK.LSM"},
       "FDISK,1.3.16"},
      {"two folders", {"APPINFO/FDISK.LSM", "appinfo/fdisk.lsm"}, "fdisk,1.3.16"},
      {"two folders, the first newer", {"appinfo/fdisk.lsm", "APPINFO/FDISK.LSM"}, "FDISK,1.3.16"},
      {"three files",
       {"appinfo/Fdisk.lsm", "APPINFO/FDISK.LSM", "APPINFO/fdisk.Lsm"},
       "fdisk,1.3.16"},
      {"a second dot", {"APPINFO/FDISK.LSM", "APPINFO/fdisk.old.lsm"}, "fdisk,1.3.16", true},
  };
  const auto now = std::filesystem::file_time_type::clock::now();
  for (const auto& row : rows) {
    if (on_win32() && !row.on_win32_too) continue;
    SCOPED_TRACE(row.what);
    Installation tree;
    tree.add("EDIT.LSM", "Begin3\nVersion: 0.9\n");
    tree.add("FDISKX.LSM", "Begin3\nVersion: 2.0\n");
    for (std::size_t i = 0; i < row.files.size(); ++i) {
      const bool newest = i + 1 == row.files.size();
      const auto file = tree.dosdir() / row.files[i];
      testsupport::write_file(file, std::string("Begin3\nVersion: ") +
                                        (newest ? "1.3.16" : "1.3." + std::to_string(i)) + "\n");
      std::filesystem::last_write_time(file, now - std::chrono::hours(24 * (10 - i)));
    }
    RunResult result = tree.run();
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    std::vector<std::string> expected = {"EDIT,0.9", "FDISKX,2.0", row.record};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted_records(testsupport::read_file(tree.list())), expected);
  }
}

// Names the list cannot carry as they are stored: one with a comma, and on Win32 ones code
// page 852 cannot hold. Win32 lists such a file by its short 8.3 name where the file system
// gives it one (DOS would see that name), and leaves it out otherwise, and lists a name that
// code page 852 holds in its bytes, as DOS does; POSIX has no short names and leaves out the
// comma, but copies other bytes as they are. The files after them are listed all the same.
TEST(Scan, NamesTheListCannotCarry) {
  Installation tree;
  struct Row {
    const char* name;
    const char* version;
    bool kept_on_posix;
    const char* win32_name;  // null: its short name, or none
  };
  const Row rows[] = {{"\xd0\xb6\xd0\xb6.lsm", "7.1", true, nullptr},  // two Cyrillic zhe
                      {"\xc4\x8d"
                       "aj.lsm",
                       "7.2", true,
                       "\x9f"
                       "aj"},  // c with caron, 9F in code page 852
                      {"X,Y.LSM", "7.3", false, nullptr}};
  for (const auto& row : rows) tree.add(row.name, std::string("Begin3\nVersion: ") + row.version);
  tree.add("GOOD.LSM", "Begin3\nVersion: 1.0\n");
  tree.add("ZZZ.LSM", "Begin3\nVersion: 2.0\n");
  RunResult result = tree.run();
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  std::vector<std::string> records = sorted_records(testsupport::read_file(tree.list()));
  for (const char* record : {"GOOD,1.0", "ZZZ,2.0"})
    EXPECT_EQ(std::count(records.begin(), records.end(), record), 1) << record;
  EXPECT_LE(records.size(), 5u);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string tail = std::string(",") + row.version;
    auto found = std::find_if(records.begin(), records.end(), [&](const std::string& record) {
      return record.size() > tail.size() && record.ends_with(tail);
    });
    if (!on_win32()) {
      const std::string stem = row.name;
      EXPECT_EQ(found != records.end(), row.kept_on_posix);
      if (found != records.end()) {
        EXPECT_EQ(*found, stem.substr(0, stem.find('.')) + tail);
      }
      continue;
    }
    if (row.win32_name != nullptr) {
      EXPECT_EQ(found != records.end() ? *found : "", row.win32_name + tail);
      continue;
    }
    if (found == records.end()) continue;  // no short name here
    const std::string name = found->substr(0, found->size() - tail.size());
    const bool carried = std::all_of(name.begin(), name.end(), [](char c) {
      return c > ' ' && c < 127 && c != ',' && c != '?';
    });
    EXPECT_TRUE(carried) << "in the record " << *found;
  }
}

// Enough records to fill the output buffer many times over, none lost or cut.
TEST(Scan, ManyFiles) {
  Installation tree;
  std::vector<std::string> expected;
  for (int i = 0; i < 3000; ++i) {
    std::string name = "P" + std::to_string(i);
    tree.add(name + ".LSM",
             "Begin3\r\nTitle: " + name + "\r\nVersion: 1." + std::to_string(i) + "\r\n");
    expected.push_back(name + ",1." + std::to_string(i));
  }
  std::sort(expected.begin(), expected.end());
  RunResult result = tree.run();
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(sorted_records(testsupport::read_file(tree.list())), expected);
}

// Good metadata files G0.LSM... with their sorted records, and BAD.LSM, which is listed but
// cannot be opened. False where this machine has no such file to offer.
bool add_good_files_and_an_unreadable_one(const Installation& tree,
                                          std::vector<std::string>& good) {
  for (int i = 0; i < 400; ++i) {
    std::string name = "G" + std::to_string(i);
    tree.add(name + ".LSM", "Begin3\nVersion: 1.0\n");
    good.push_back(name + ",1.0");
  }
  std::sort(good.begin(), good.end());
  // Even root cannot read a write-only sysctl file; others cannot read a file of mode 000.
  const std::filesystem::path write_only = "/proc/sys/vm/compact_memory";
  const std::filesystem::path bad = tree.appinfo() / "BAD.LSM";
  if (geteuid() == 0) {
    if (!std::filesystem::exists(write_only)) return false;
    std::filesystem::create_symlink(write_only, bad);
  } else {
    tree.add("BAD.LSM", "Begin3\nVersion: 1.0\n");
    std::filesystem::permissions(bad, std::filesystem::perms::none);
  }
  return true;
}

// A metadata file that is listed but cannot be read ends the run; the records written before
// it stay, each whole. The message names the file where it lies, in a metadata folder of
// any case.
TEST(Scan, UnreadableMetadataFileFails) {
  for (const std::string folder : {"APPINFO", "appinfo"}) {
    if (on_win32() && folder != "APPINFO") continue;  // one folder whatever the case
    SCOPED_TRACE(folder);
    Installation tree(folder);
    std::vector<std::string> good;
    if (!add_good_files_and_an_unreadable_one(tree, good))
      GTEST_SKIP() << "no file unreadable by root";
    RunResult result = tree.run();
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(
        result.err,
        testsupport::tandel::message_with_cause(
            "cannot_open", tree.dosdir().string() + separator() + folder + separator() + "BAD.LSM",
            "access_denied"));
    std::vector<std::string> records = sorted_records(testsupport::read_file(tree.list()));
    EXPECT_TRUE(std::includes(good.begin(), good.end(), records.begin(), records.end()));
  }
}

// Started with standard error closed, the message about the unreadable file goes nowhere and
// the list holds only whole records.
TEST(Scan, ClosedStandardErrorKeepsMessagesOutOfTheList) {
  if (on_win32()) GTEST_SKIP() << "closes a POSIX descriptor";
  Installation tree;
  std::vector<std::string> good;
  if (!add_good_files_and_an_unreadable_one(tree, good))
    GTEST_SKIP() << "no file unreadable by root";
  std::vector<std::string> command = {"/bin/sh", "-c", "exec \"$@\" 2>&-", "sh"};
  for (const auto& word : tandel_command({tree.list().string()})) command.push_back(word);
  testsupport::RunOptions options;
  options.set_env["DOSDIR"] = tree.dosdir().string();
  options.stdin_from_dev_null = true;
  RunResult result = testsupport::run_process(command, options);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, "");
  std::vector<std::string> records = sorted_records(testsupport::read_file(tree.list()));
  EXPECT_TRUE(std::includes(good.begin(), good.end(), records.begin(), records.end()));
}

// Standard error a pipe that nobody reads any more: writing the message about the unreadable
// file must not end TANDEL by a signal before it keeps the records written so far; it ends
// with status 1 as after any failure.
TEST(Scan, StandardErrorToAPipeWithoutAReader) {
  if (on_win32()) GTEST_SKIP() << "a POSIX pipe and its signal";
  Installation tree;
  std::vector<std::string> good;
  if (!add_good_files_and_an_unreadable_one(tree, good))
    GTEST_SKIP() << "no file unreadable by root";
  // The FIFO is opened for reading and writing, so that opening its writing end does not
  // wait, and then the reading end is closed before TANDEL starts.
  const std::string fifo = (tree.root() / "pipe").string();
  std::vector<std::string> command = {
      "/bin/sh", "-c",
      "mkfifo \"$0\" && exec 3<>\"$0\" 4>\"$0\" && exec 3<&- && exec \"$@\" 2>&4 4>&-", fifo};
  for (const auto& word : tandel_command({tree.list().string()})) command.push_back(word);
  testsupport::RunOptions options;
  options.set_env["DOSDIR"] = tree.dosdir().string();
  options.stdin_from_dev_null = true;
  RunResult result = testsupport::run_process(command, options);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, "");
  std::vector<std::string> records = sorted_records(testsupport::read_file(tree.list()));
  EXPECT_TRUE(std::includes(good.begin(), good.end(), records.begin(), records.end()));
}

}  // namespace
}  // namespace tandel_test
