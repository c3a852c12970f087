// SPDX-License-Identifier: GPL-2.0-or-later
// Paths in any letters: TEMP, the list's path, the download folder and Wget's path holding
// Cyrillic, Greek and CJK letters reach their files, and the messages show them, on the
// console in their own letters and redirected in the platform's bytes.

#include <filesystem>
#include <string>

#include "vorkap_under_test.h"

namespace {

namespace fs = std::filesystem;

// Cyrillic, Greek and CJK letters, and a Latin one that code page 852 has (as UTF-8).
const std::string letters =
    "\xd0\x96\xd1\x83\xd0\xba \xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 "
    "\xe6\xbc\xa2\xe5\xad\x97 \xc4\x8d";

// A path as the command line and the environment give it to the program under test.
std::string given(const fs::path& path) {
  return on_win32() ? windows_path(path) : path.string();
}

class LettersTest : public VorkapTest {
 protected:
  void SetUp() override {
    VorkapTest::SetUp();
    fs::create_directories(home() / "temp");
    fs::create_directories(home() / "dl");
    fs::create_directories(home() / "wget");
  }
  fs::path home() const { return tmp_ / letters; }
  fs::path list() const { return home() / "temp" / "INSTALLED.LST"; }

  // vorkap.cfg whose WGET names the test wget copied into a folder of those letters.
  void write_config_with_wget() {
    const std::string wget = copy_of_test_wget(home() / "wget", "wget");
    testsupport::write_file(work() / "vorkap.cfg",
                            "REPO=" + repo_url("r1") + "\r\nWGET=" + wget + "\r\n");
  }

  testsupport::RunOptions with_letters(testsupport::RunOptions run_options) const {
    run_options.set_env["TEMP"] = given(home() / "temp");
    run_options.set_env["LC_ALL"] = "C.UTF-8";  // the Linux side's character set, for Wine
    return run_options;
  }
};

// The steps of the read-me: the list in TEMP, the download folder and Wget in folders of any
// letters; the archive lands where it should and the run says nothing else.
TEST_F(LettersTest, ARunReachesEveryFile) {
  write_index("r1", {"foo\t1.0"});
  const std::string archive = publish("r1", "foo");
  write_config_with_wget();
  testsupport::write_file(list(), "FOO,0.9\r\n");
  auto result = run_with({given(list()), given(home() / "dl")}, with_letters(options()));
  EXPECT_EQ(shown(result), fetching_indexes() + fetching("foo"));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(testsupport::read_file(home() / "dl" / "foo.zip"), archive);
}

// Redirected, a message shows the path in the platform's bytes: on Win32 code page 852, a
// letter that it lacks as "?"; on a console, in its real letters.
TEST_F(LettersTest, AMessageShowsThePath) {
  write_config_with_wget();
  const std::string missing = given(home() / "temp" / "missing.lst");
  auto redirected = run_with({missing, given(home() / "dl")}, with_letters(options()));
  EXPECT_EQ(shown(redirected),
            vorkap_problem("package_list_unopenable", testsupport::shown_text(missing)));
  EXPECT_EQ(redirected.exit_status, 1);

  // A path short enough that the console's line does not wrap: relative to work/.
  const std::string near = letters + separator() + "m.lst";
  testsupport::RunOptions on_terminal = with_letters(options());
  on_terminal.output_to_terminal = true;
  auto console = run_with({near, given(home() / "dl")}, on_terminal);
  EXPECT_EQ(testsupport::terminal_text(console.out),
            testsupport::vorkap_text("package_list_unopenable") + near + "\n");
  EXPECT_EQ(console.exit_status, 1);
  EXPECT_FALSE(console.timed_out);
}

// A WGET path in the ANSI code page's bytes (as Notepad saves a file there) names its file
// as one in UTF-8 does: under Wine the ANSI code page is 1252, which has the letter e acute.
TEST_F(LettersTest, AWgetPathInTheAnsiCodePage) {
  if (!on_win32()) GTEST_SKIP() << "no ANSI code page on this platform";
  const fs::path folder = tmp_ / "caf\xc3\xa9";
  fs::create_directories(folder);
  const std::string wget = copy_of_test_wget(folder, "wget");
  std::string ansi = wget;
  ansi.replace(ansi.find("\xc3\xa9"), 2, "\xe9");
  write_index("r1", {"foo\t1.0"});
  const std::string archive = publish("r1", "foo");
  testsupport::write_file(work() / "vorkap.cfg",
                          "REPO=" + repo_url("r1") + "\r\nWGET=" + ansi + "\r\n");
  write_list("FOO,0.9\r\n");
  auto result = run();
  EXPECT_EQ(shown(result), fetching_indexes() + fetching("foo"));
  EXPECT_EQ(testsupport::read_file(dl() / "foo.zip"), archive);
}

}  // namespace
