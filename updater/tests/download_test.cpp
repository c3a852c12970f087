// SPDX-License-Identifier: GPL-2.0-or-later
// The download tool: its command line, and how its failures are told.
#include <sys/stat.h>

#include <algorithm>
#include <csignal>

#include "vorkap_under_test.h"

namespace {

using testsupport::read_file;
using testsupport::write_file;

class DownloadTest : public VorkapTest {
 protected:
  void SetUp() override {
    VorkapTest::SetUp();
    write_index("r1", {"foo\t2.0"});
    zip_ = publish("r1", "foo");
    write_list("FOO,1.0\r\n");
  }
  // Writes the whole vorkap.cfg, with r1 as the one repository. The path goes in as given, so a
  // bare or relative name reaches VORKAP unchanged.
  void use_tool(const std::string& path) {
    write_file(work() / "vorkap.cfg", "REPO=" + repo_url("r1") + "\nWGET=" + path + "\n");
  }
  std::string write_script(const std::string& name, const std::string& body) {
    return write_tool(tmp_.path(), name, body);
  }
  // A tool in `folder` that writes the index itself and, given the archive's URL and
  // exactly two more arguments, notes the output argument in the file it returns and fails.
  std::filesystem::path use_noting_tool(const std::filesystem::path& folder) {
    const std::filesystem::path noted = tmp_ / "output-argument";
    // The script tells the two downloads apart by its third argument. The index branch succeeds,
    // so the run gets as far as the archive. There an argument split at a blank makes $# differ
    // from 3, no note is written, and the caller's comparison fails. The printf adds no line end,
    // so the note can be compared byte for byte.
    use_tool(write_tool(folder, "notes",
                        "case \"$3\" in\n"
                        "  -Ovorkap.tmp) printf 'FD-REPOv1\\nfoo\\t2.0\\n' >vorkap.tmp ;;\n"
                        "  *) [ $# = 3 ] && printf '%s' \"$3\" >'" +
                            noted.string() +
                            "'; exit 1 ;;\n"
                            "esac"));
    return noted;
  }
  std::string zip_;
};

TEST_F(DownloadTest, BlanksInTheUrlAndTheOutputPathPassWhole) {
  write_index("my repo", {"foo\t2.0"});
  const std::string zip = publish("my repo", "foo");
  write_config({"my repo"});
  std::filesystem::create_directory(tmp_ / "my downloads");
  auto result = run_with({"list.lst", (tmp_ / "my downloads").string()}, options());
  EXPECT_EQ(shown(result), fetching_indexes() + fetching("foo"));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(read_file(tmp_ / "my downloads" / "foo.zip"), zip);
}

TEST_F(DownloadTest, TheFolderGetsOneSeparator) {
  write_config({"r1"});
  for (std::string folder : {dl().string(), dl().string() + separator()}) {
    // Starts from an empty folder, so that foo.zip from the first spelling cannot pass for the
    // second one's.
    std::filesystem::remove_all(dl());
    std::filesystem::create_directory(dl());
    auto result = run_with({"list.lst", folder}, options());
    EXPECT_EQ(result.exit_status, 0) << folder;
    EXPECT_EQ(dl_files(), std::vector<std::string>{"foo.zip"}) << folder;
  }
}

// A repository URL may hold quotes, and backslashes before them; Windows takes them apart
// by the rules of its command lines, which they must pass through unchanged.
TEST_F(DownloadTest, QuotesAndBackslashesOfAUrlReachTheToolWhole) {
  const std::filesystem::path noted = tmp_ / "url-argument";
  const std::string tool = write_script(
      "notes-url", "[ $# = 3 ] && printf '%s' \"$1\" >'" + noted.string() + "'\nexit 1\n");
  for (const std::string url : {"http://127.0.0.1:1/a\"b/", "http://127.0.0.1:1/a\\\"b c/",
                                "http://127.0.0.1:1/a\\\\\"b/"}) {
    std::filesystem::remove(noted);
    write_file(work() / "vorkap.cfg", "REPO=" + url + "\nWGET=" + tool + "\n");
    auto result = run_with({"list.lst", dl().string()}, options());
    EXPECT_EQ(result.exit_status, 2) << url;
    EXPECT_EQ(read_file(noted), url + "index.lst") << url;
  }
}

// Each spelling names a folder of work/ (on Linux "dl\\" is a folder of its own), or the
// drive C: under Wine; "/?" names none, and is no request for the usage screen.
TEST_F(DownloadTest, TheFolderGetsASeparatorOnlyWhenItLacksOne) {
  const std::filesystem::path noted = use_noting_tool(tmp_.path());
  std::filesystem::create_directory(work() / "dl");
  if (!on_win32()) std::filesystem::create_directory(work() / "dl\\");
  for (const auto& folder : download_folder_spellings()) {
    std::filesystem::remove(noted);
    auto result = run_with({"list.lst", folder.given}, options());
    if (folder.given == "/?") {
      EXPECT_EQ(shown(result), vorkap_problem("download_folder_missing", "/?"));
      EXPECT_EQ(result.exit_status, 1);
      continue;
    }
    EXPECT_EQ(result.exit_status, 2) << folder.given;
    EXPECT_EQ(read_file(noted), "-O" + folder.used + "foo.TMP") << folder.given;
  }
}

// Blanks, TABs, quotes and backslashes in the tool's path and its arguments arrive whole:
// every folder here is one of work/. Windows holds no folder with a TAB or a quote in its
// name, so there only blanks and backslashes reach the tool in its output argument.
TEST_F(DownloadTest, ArgumentsReachTheToolWhole) {
  std::filesystem::create_directory(tmp_ / "my tools");
  const std::filesystem::path noted = use_noting_tool(tmp_ / "my tools");
  const std::vector<std::string> folders =
      on_win32() ? std::vector<std::string>{"a b", "a\\ b", "a\\b c\\"}
                 : std::vector<std::string>{"a b",   "a\tb",   "a\"b",       "a\\\"b",
                                            "a\\ b", "a \\\\", "\"quoted\"", "a\\\\\"b"};
  for (const std::string& folder : folders) {
    std::string as_created = folder;
    if (on_win32()) std::replace(as_created.begin(), as_created.end(), '\\', '/');
    std::filesystem::create_directories(work() / as_created);
    std::filesystem::remove(noted);
    auto result = run_with({"list.lst", folder}, options());
    EXPECT_EQ(result.exit_status, 2) << folder;
    std::string used = folder;
    if (used.back() != separator()) used += separator();
    EXPECT_EQ(read_file(noted), "-O" + used + "foo.TMP") << folder;
  }
}

TEST_F(DownloadTest, OptionsAfterTheUrlWorkWithPosixlyCorrectSet) {
  write_config({"r1"});
  testsupport::RunOptions run_options = options();
  // With this set, GNU option parsing stops at the first plain argument, and an option that
  // follows the URL would be taken for another URL.
  run_options.set_env["POSIXLY_CORRECT"] = "1";
  auto result = run_with({"list.lst", dl().string()}, run_options);
  EXPECT_EQ(shown(result), fetching_indexes() + fetching("foo"));
  EXPECT_EQ(read_file(dl() / "foo.zip"), zip_);
}

TEST_F(DownloadTest, TheToolIsFoundByItsPathOnly) {
  // A bare name is a file of the current folder, never one of the search path.
  use_tool("wget");
  auto not_here = run();
  // The bad tool is reported before any index is fetched, so the line about fetching is absent
  // too.
  EXPECT_EQ(shown(not_here), vorkap_problem("download_tool_invalid"));
  EXPECT_EQ(not_here.exit_status, 1);

  if (on_win32()) return;
  // The configuration stays the same; only the file in the work folder is new.
  std::filesystem::create_symlink(test_wget(), work() / "wget");
  auto here = run();
  EXPECT_EQ(shown(here), fetching_indexes() + fetching("foo"));
  EXPECT_EQ(here.exit_status, 0);
}

TEST_F(DownloadTest, ToolsThatFailOrCannotStart) {
  write_file(tmp_ / "not-a-program", "just text\n");
  const std::string r1 = repo_url("r1");
  const struct {
    std::string tool;
    int status;  // as the cause line gives it
  } cases[] = {
      {(tmp_ / "not-a-program").string(), -1},
      {write_script("fails", "exit 1"), 1},
      {write_script("killed", "kill -KILL $$"), 128 + SIGKILL},
      {write_script("unsure", "exit 255"), 255},
  };
  for (const auto& [tool, status] : cases) {
    use_tool(tool);
    auto result = run();
    expect_shown_beside_tool(result,
                             fetching_indexes() + no_index(r1) +
                                 wget_failed(status, r1 + "index.lst") + not_found("foo"),
                             tool);
    EXPECT_EQ(result.exit_status, 2) << tool;
    EXPECT_EQ(work_files(), (std::vector<std::string>{"list.lst", "vorkap.cfg"})) << tool;
  }
}

TEST_F(DownloadTest, TheToolsStatusIsReadEvenWhenTheParentIgnoresChildSignals) {
  if (on_win32()) GTEST_SKIP() << "POSIX signals";
  write_config({"r1"});
  // An ignored SIGCHLD is inherited through exec. The system then discards the status of ended
  // children, and a plain wait fails instead of returning it.
  std::vector<std::string> command = {"/usr/bin/env", "--ignore-signal=CHLD"};
  for (const auto& word : vorkap_command()) command.push_back(word);
  command.push_back("list.lst");
  command.push_back(dl().string());
  auto result = testsupport::run_process(command, platform_options(options()));
  EXPECT_EQ(shown(result), fetching_indexes() + fetching("foo"));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(read_file(dl() / "foo.zip"), zip_);
}

TEST_F(DownloadTest, TheConsoleInterruptEndsTheRunAtOnce) {
  // The tool interrupts VORKAP as Ctrl-C would, while VORKAP waits for it.
  use_tool(write_script("interrupts", console_interrupt_command()));
  auto result = run();
  EXPECT_EQ(result.signal, console_interrupt_signal());
  // No report of a missing index follows, which would show that the run had gone on after the
  // interrupt.
  EXPECT_EQ(shown(result), fetching_indexes());
}

}  // namespace
