// SPDX-License-Identifier: GPL-2.0-or-later
// Paths in any letters: a DOSDIR and a list's path holding Cyrillic, Greek and CJK letters
// reach their files, and the messages show them, on the console in their own letters and
// redirected in the platform's bytes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tandel_under_test.h"

namespace tandel_test {
namespace {

namespace fs = std::filesystem;
using testsupport::RunOptions;
using testsupport::RunResult;

// Cyrillic, Greek and CJK letters, and a Latin one that code page 852 has (as UTF-8).
const std::string letters =
    "\xd0\x96\xd1\x83\xd0\xba \xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 "
    "\xe6\xbc\xa2\xe5\xad\x97 \xc4\x8d";

// An installation whose DOSDIR and list lie in a folder of those letters.
struct LetteredTree {
  testsupport::TempDir temp;
  fs::path home() const { return temp.path() / letters; }
  fs::path dosdir() const { return home() / "FDOS"; }
  fs::path list() const { return home() / "temp" / "INSTALLED.LST"; }
  LetteredTree() {
    fs::create_directories(dosdir() / "APPINFO");
    fs::create_directories(home() / "temp");
    testsupport::write_file(dosdir() / "APPINFO" / "ONE.LSM", "Begin3\nVersion: 1.0\n");
  }
};

// A path as the command line and the environment give it to the program under test.
std::string given(const fs::path& path) {
  if (!on_win32()) return path.string();
  std::string windows = "Z:" + path.string();
  for (char& c : windows)
    if (c == '/') c = '\\';
  return windows;
}

RunResult run_tandel(const std::string& dosdir, const std::string& list, bool on_terminal) {
  RunOptions options;
  options.set_env["DOSDIR"] = dosdir;
  options.set_env["LC_ALL"] = "C.UTF-8";  // the Linux side's character set, for Wine
  options.stdin_from_dev_null = true;
  options.output_to_terminal = on_terminal;
  return testsupport::run_process(tandel_command({list}), platform_options(options));
}

TEST(Letters, TheListIsWrittenWhereTheyLead) {
  LetteredTree tree;
  RunResult result = run_tandel(given(tree.dosdir()), given(tree.list()), false);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(testsupport::read_file(tree.list()), "ONE,1.0\r\n");
}

// Redirected, the message shows the path in the platform's bytes: on Win32 code page 852, a
// letter that it lacks as "?"; on a console, in its real letters.
TEST(Letters, AMessageShowsThePath) {
  LetteredTree tree;
  const std::string mistyped = given(tree.home() / "FDSO");
  RunResult redirected = run_tandel(mistyped, given(tree.list()), false);
  EXPECT_EQ(redirected.err,
            testsupport::tandel::message(
                "cannot_read_folder", testsupport::shown_text(mistyped + separator() + "APPINFO")));
  EXPECT_EQ(redirected.exit_status, 1);

  // A DOSDIR short enough that the console's line does not wrap: relative to the current
  // folder.
  const std::string near = letters;
  RunResult console = run_tandel(near, given(tree.list()), true);
  EXPECT_EQ(testsupport::terminal_text(console.out),
            testsupport::tandel::message_text("cannot_read_folder") + near + separator() +
                "APPINFO" + (testsupport::tandel_messages_end_lines() ? "\n" : ""));
  EXPECT_EQ(console.exit_status, 1);
  EXPECT_FALSE(console.timed_out);
}

}  // namespace
}  // namespace tandel_test
