// SPDX-License-Identifier: GPL-2.0-or-later
// TANDEL's fault table: trees far larger than a real installation, metadata files of
// binary junk or of 100 MB, and a list written to a disk with no room left. Each case
// states the list left behind, what the user sees and the exit status.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>
#include <vector>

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

// A metadata file past 4 GB, its Version line beyond that mark: the read position does not
// wrap back to the file's start, which read it again for ever. A sparse file, so the disk
// holds a few blocks of it.
TEST(Faults, MetadataFileBeyondFourGigabytes) {
  if (!on_win32()) GTEST_SKIP() << "a 64-bit build, whose offsets cannot wrap at 4 GB";
  // In memory where the machine has a tmpfs: on a disk, the first read of a fresh 4 GB hole
  // costs seconds of the kernel's time (7 of 8 s on ext4 here), in memory none.
  std::error_code no_tmpfs;
  const bool in_memory = std::filesystem::is_directory("/dev/shm", no_tmpfs);
  Installation tree("APPINFO", in_memory ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path());
  tree.add("BIG.LSM", "Begin3\n");
  std::filesystem::resize_file(tree.appinfo() / "BIG.LSM", (4ull << 30) + 100);
  std::ofstream(tree.appinfo() / "BIG.LSM", std::ios::binary | std::ios::app)
      << "\nVersion: 1.0\r\n";
  tree.add("SMALL.LSM", "Begin3\nVersion: 2.0\n");
  auto result = tree.run();
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(sorted_records(read_file(tree.list())),
            (std::vector<std::string>{"BIG,1.0", "SMALL,2.0"}));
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
  EXPECT_EQ(result.err,
            testsupport::tandel::message_with_cause("cannot_write_output", "", "disk_full"));
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(read_file(list), "");
}

// A command that runs as a user without root's rights when the test runs as root, so that a
// folder's permissions hold for it: a FreeDOS image mounted for root only, TANDEL run as a
// user. Empty where that cannot be (Wine's prefix belongs to root).
std::vector<std::string> as_a_user(const std::vector<std::string>& command) {
  if (geteuid() != 0) return command;
  if (on_win32()) return {};
  std::vector<std::string> dropped = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                      "--clear-groups"};
  dropped.insert(dropped.end(), command.begin(), command.end());
  return dropped;
}

// When TANDEL cannot be sure it saw every metadata file, it says which folder it could not
// read and fails, leaving the earlier list as it was: an empty list with status 0 would
// have VORKAP report everything up to date. A folder whose files can still be reached, and
// an APPINFO that is empty, give the right list.
TEST(Faults, MetadataFoldersThatCannotBeRead) {
  namespace fs = std::filesystem;
  const std::string earlier = "OLD,1.0\r\n";
  struct Case {
    const char* what;
    const char* dosdir;  // in the tree
    fs::perms appinfo;   // the rights of FDOS/APPINFO, which holds ONE.LSM
    fs::perms fdos;      // and of FDOS
    const char* list;    // the list left behind; null: the earlier one, after the error
  } cases[] = {
      {"DOSDIR mistyped", "FDSO", fs::perms::all, fs::perms::all, nullptr},
      // shown as typed: on Win32 in code page 852, not in the ANSI bytes the system gives
      {"DOSDIR mistyped, with accented letters", "M\xC3\xBCller \xC3\xA9", fs::perms::all,
       fs::perms::all, nullptr},
      {"no APPINFO in DOSDIR", "EMPTY", fs::perms::all, fs::perms::all, nullptr},
      {"APPINFO may not be listed", "FDOS", fs::perms::owner_exec | fs::perms::others_exec,
       fs::perms::all, nullptr},
      {"APPINFO may not be entered", "FDOS", fs::perms::owner_read | fs::perms::others_read,
       fs::perms::all, nullptr},
      {"DOSDIR may be searched but not listed", "FDOS", fs::perms::all,
       fs::perms::owner_exec | fs::perms::others_exec, "ONE,1.0\r\n"},
      {"an empty APPINFO", "NONE", fs::perms::all, fs::perms::all, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Installation tree;
    tree.add("ONE.LSM", "Begin3\nVersion: 1.0\n");
    fs::create_directories(tree.root() / "EMPTY" / "BIN");
    fs::create_directories(tree.root() / "NONE" / "APPINFO");
    testsupport::write_file(tree.list(), earlier);
    const bool rights_matter = c.appinfo != fs::perms::all || c.fdos != fs::perms::all;
    const auto command = rights_matter ? as_a_user(tandel_command({tree.list().string()}))
                                       : tandel_command({tree.list().string()});
    if (command.empty()) {
      // Not gtest's "[  SKIPPED ]" mark: ctest would then take the whole test, the failures
      // of the other cases included, for skipped.
      std::cout << "(case not run) " << c.what << ": Wine cannot run as another user here\n";
      continue;
    }
    // A user's run reaches the tree and may write the list.
    fs::permissions(tree.root(), fs::perms::all);
    fs::permissions(tree.list(), fs::perms::all);
    fs::permissions(tree.appinfo(), c.appinfo);
    fs::permissions(tree.dosdir(), c.fdos);
    testsupport::RunOptions options;
    const std::string dosdir = (tree.root() / c.dosdir).string();
    options.set_env["DOSDIR"] = dosdir;
    options.stdin_from_dev_null = true;
    auto result = testsupport::run_process(command, options);
    fs::permissions(tree.dosdir(), fs::perms::owner_all, fs::perm_options::add);
    fs::permissions(tree.appinfo(), fs::perms::owner_all, fs::perm_options::add);
    if (c.list == nullptr) {
      EXPECT_EQ(result.err, testsupport::tandel::message(
                                "cannot_read_folder",
                                testsupport::platform_text(dosdir + separator() + "APPINFO")));
      EXPECT_EQ(result.exit_status, 1);
      EXPECT_EQ(read_file(tree.list()), earlier);
    } else {
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(result.exit_status, 0);
      EXPECT_EQ(read_file(tree.list()), c.list);
    }
  }
}

// A DOSDIR longer than the system's path limit: its folders are walked one by one on Linux,
// so the list is the right one; on Win32 the folder cannot be reached, and TANDEL says so.
TEST(Faults, DosdirLongerThanThePathLimit) {
  testsupport::TempDir root;
  const std::string step(200, 'd');
  std::string nested;
  for (int i = 0; i < 25; ++i) nested += step + "/";
  // Whole paths this long are refused, so the tree is made one folder at a time.
  const std::string make =
      "cd \"$1\" && for i in $(seq 25); do mkdir \"$2\" && cd -P \"$2\" || exit; done" +
      std::string(" && mkdir APPINFO && printf 'Begin3\\nVersion: 2.5\\n' >APPINFO/ONE.LSM");
  ASSERT_EQ(testsupport::run_process({"/bin/sh", "-c", make, "sh", root.str(), step}).exit_status,
            0);
  const std::string dosdir = root.str() + "/" + nested.substr(0, nested.size() - 1);
  ASSERT_GT(dosdir.size(), 4096u);
  testsupport::RunOptions options;
  options.set_env["DOSDIR"] = dosdir;
  options.stdin_from_dev_null = true;
  const std::string list = (root.path() / "installed.lst").string();
  auto result = testsupport::run_process(tandel_command({list}), options);
  if (on_win32()) {
    EXPECT_EQ(result.err, testsupport::tandel::message("cannot_read_folder", dosdir + "\\APPINFO"));
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_FALSE(std::filesystem::exists(list));
  } else {
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(read_file(list), "ONE,2.5\r\n");
  }
  // TempDir removes by whole paths; rm walks the folders as mkdir did.
  testsupport::run_process({"rm", "-rf", root.str() + "/" + step});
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
  // Each run walks the long DOSDIR on its own, so the limits are tried a few at a time.
  std::vector<int> limits;
  for (int kilobytes = 2048; kilobytes < most; kilobytes += 64) limits.push_back(kilobytes);
  std::vector<testsupport::RunResult> results(limits.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> runners(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  for (auto& runner : runners)
    runner = std::thread([&] {
      for (std::size_t i; (i = next++) < limits.size();) results[i] = run_within(limits[i]);
    });
  for (auto& runner : runners) runner.join();
  int out_of_memory = 0;
  for (std::size_t i = 0; i < limits.size(); ++i) {
    SCOPED_TRACE(std::to_string(limits[i]) + " KB");
    const auto& result = results[i];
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
