// SPDX-License-Identifier: GPL-2.0-or-later
// TANDEL's fault table: trees far larger than a real installation, metadata files of
// binary junk or of 100 MB, and a list written to a disk with no room left. Each case
// states the list left behind, what the user sees and the exit status.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "small_disk.h"
#include "tandel_under_test.h"

namespace tandel_test {
namespace {

using testsupport::junk_bytes;
using testsupport::read_file;
using Clock = std::chrono::steady_clock;

// 10,000 metadata files of three kinds: without a Version line, with one in LF lines, and
// with one cut by the end of the file after CR LF lines. None is lost, none is run together.
TEST(Faults, TenThousandMetadataFiles) {
  Installation tree;
  std::vector<std::string> expected;
  for (int i = 0; i < 10000; ++i) {
    const std::string name = "P" + std::to_string(1000000 + i);
    const std::string version = "1." + std::to_string(i);
    switch (i % 3) {
      case 0:
        tree.add(name + ".LSM", "Begin3\nTitle: " + name + "\nEnd\n");
        continue;
      case 1:
        tree.add(name + ".LSM", "Begin3\nTitle: " + name + "\nVersion: " + version + "\nEnd\n");
        break;
      case 2:
        tree.add(name + ".LSM", "Begin3\r\nTitle: " + name + "\r\nVersion: " + version);
        break;
    }
    expected.push_back(name + "," + version);
  }
  std::sort(expected.begin(), expected.end());
  const auto start = Clock::now();
  auto result = tree.run();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(result.err, "");
  ASSERT_EQ(result.exit_status, 0);
  EXPECT_EQ(sorted_records(read_file(tree.list())), expected);
}

// A metadata file of 100 MB with no Version line is read to its end at the pace of a small
// one and gives no record; the files beside it still give theirs.
TEST(Faults, HundredMegabytesWithoutAVersionLine) {
  Installation tree;
  std::string line = "Version 9.9 has no colon here " + std::string(993, '.') + "\r\n";
  std::string big;
  big.reserve(100 << 20);
  while (big.size() + line.size() <= (100u << 20)) big += line;
  tree.add("BIG.LSM", big);
  tree.add("SMALL.LSM", "Begin3\nVersion: 1.0\n");
  const auto start = Clock::now();
  auto result = tree.run();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(read_file(tree.list()), "SMALL,1.0\r\n");
}

// Metadata files of binary junk: the scan follows its rules byte for byte whatever it meets.
TEST(Faults, BinaryMetadataFiles) {
  Installation tree;
  // No "V", so no Version line can begin anywhere in it.
  tree.add("NOKEY.LSM", junk_bytes(1 << 20, 1, "V"));
  // Junk lines, then a Version line; without Ctrl-Z, which would end the file first.
  tree.add("AFTER.LSM", junk_bytes(1 << 20, 2, "\x1a") + "\nVersion: 2.0\r\n");
  // A version text of junk with no line end, carriage return or Ctrl-Z in it is copied whole,
  // and the record still ends in CR LF.
  const std::string text = "!" + junk_bytes(4096, 3, std::string("\n\r\x1a", 3));
  tree.add("TEXT.LSM", "Begin3\nVersion: " + text);
  auto result = tree.run();
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(sorted_records(read_file(tree.list())),
            (std::vector<std::string>{"AFTER,2.0", "TEXT," + text}));
}

// A list on a disk with no room left: the records cannot all be written, and TANDEL says so
// and fails rather than leave a shorter list behind a status of success.
TEST(Faults, OutputOnAFullDisk) {
  Installation tree;
  testsupport::SmallDisk disk(tree.root() / "full", 64);
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  for (int i = 0; i < 20; ++i) tree.add("P" + std::to_string(i) + ".LSM", "Begin3\nVersion: 1.0\n");
  disk.fill();
  testsupport::RunOptions options;
  options.set_env["DOSDIR"] = tree.dosdir().string();
  options.stdin_from_dev_null = true;
  const std::string list = (disk.path() / "installed.lst").string();
  auto result = testsupport::run_process(tandel_command({list}), options);
  EXPECT_EQ(result.err, testsupport::tandel::message("cannot_write_output"));
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(read_file(list), "");
}

// Memory running out, at every limit of the address space from where the program no longer
// loads to where it runs through, with a DOSDIR of 120 KB: each run either writes the list or
// says "Ni dovolj spomina" with status 1; none is killed by an exception it did not catch.
TEST(Faults, MemoryRunningOut) {
  if (on_win32()) GTEST_SKIP() << "limits a POSIX process's address space";
  Installation tree;
  tree.add("ONE.LSM", "Begin3\nVersion: 1.0\n");
  std::string dosdir = tree.root().string() + "/";
  for (int i = 0; i < 60000; ++i) dosdir += "./";
  dosdir += "FDOS";
  auto run_within = [&](int kilobytes) {
    std::vector<std::string> command = {
        "/bin/sh", "-c", "ulimit -v " + std::to_string(kilobytes) + "; exec \"$@\"", "sh"};
    for (const auto& word : tandel_command({tree.list().string()})) command.push_back(word);
    testsupport::RunOptions options;
    options.set_env["DOSDIR"] = dosdir;
    options.stdin_from_dev_null = true;
    return testsupport::run_process(command, options);
  };
  const int most = 16384;
  const auto unlimited = run_within(most);
  if (unlimited.exit_status != 0)
    GTEST_SKIP() << "TANDEL does not run within " << most << " KB here: " << unlimited.err;
  int out_of_memory = 0;
  for (int kilobytes = 2048; kilobytes < most; kilobytes += 64) {
    SCOPED_TRACE(std::to_string(kilobytes) + " KB");
    const auto result = run_within(kilobytes);
    if (result.err.find("error while loading shared libraries") != std::string::npos) continue;
    EXPECT_EQ(result.signal, 0) << result.err;
    if (result.exit_status == 1) {
      EXPECT_EQ(result.err, testsupport::tandel::message("out_of_memory"));
      ++out_of_memory;
    } else {
      EXPECT_EQ(result.exit_status, 0) << result.err;
      EXPECT_EQ(result.err, "");
    }
  }
  EXPECT_GT(out_of_memory, 0) << "no limit made memory run out";
}

}  // namespace
}  // namespace tandel_test
