// SPDX-License-Identifier: GPL-2.0-or-later
// Installed-package lists that are no plain file: a pipe, a FIFO, process substitution.
// They have no size to note at open and must be read to their end, with none of their
// bytes lost to the start-up check that opens the list before the indexes are fetched.
#include <filesystem>

#include "vorkap_under_test.h"

namespace {

using testsupport::read_file;

class ListSourcesTest : public VorkapTest {};

TEST_F(ListSourcesTest, AListThroughAPipeIsReadWhole) {
  if (on_win32()) GTEST_SKIP() << "POSIX pipes and FIFOs by path";
  struct Case {
    const char* name;
    const char* shell;
    const char* command;  // $0 is vorkap, $1 the download folder
  } cases[] = {
      {"a pipe as standard input", "/bin/sh", R"(cat list.lst | "$0" /dev/stdin "$1")"},
      {"process substitution", "/bin/bash", R"("$0" <(cat list.lst) "$1")"},
      {"a FIFO", "/bin/sh",
       R"(mkfifo list.fifo && { cat list.lst >list.fifo & } && "$0" list.fifo "$1"; s=$?;
          rm -f list.fifo; exit $s)"},
      // Its writer opens it only once the run has come to read it: the list is still to come.
      // (A run that takes the FIFO for an empty list leaves its writer waiting: it gives up.)
      {"a FIFO whose writer comes late", "/bin/sh",
       R"(mkfifo list.fifo && { { sleep 1; timeout 10 sh -c 'cat list.lst >list.fifo'; } \
          </dev/null >/dev/null 2>&1 & } && "$0" list.fifo "$1"; s=$?; rm -f list.fifo; exit $s)"},
  };
  write_index("r1", {"bar\t1.0", "foo\t2.0", "baz\t3.0"});
  const std::string foo = publish("r1", "foo");
  write_config({"r1"});
  // Longer than a pipe holds at once, so that its writer must wait for the reader.
  std::string list;
  for (int i = 0; i < 20000; ++i) list += "BAR,1.0\r\n";
  write_list(list + "FOO,1.0\r\nBAZ,3.0\r\n");
  for (const auto& c : cases) {
    std::filesystem::remove_all(dl());
    std::filesystem::create_directory(dl());
    testsupport::RunOptions run_options = options();
    run_options.timeout_seconds = 30;
    auto result = testsupport::run_process(
        {c.shell, "-c", c.command, vorkap_command().front(), dl().string()}, run_options);
    EXPECT_EQ(shown(result), fetching_indexes() + fetching("foo")) << c.name;
    EXPECT_EQ(result.exit_status, 0) << c.name;
    EXPECT_EQ(dl_files(), std::vector<std::string>{"foo.zip"}) << c.name;
    EXPECT_EQ(read_file(dl() / "foo.zip"), foo) << c.name;
  }
}

// The list is the standard input itself (`cat list | vorkap /dev/stdin dl`, or
// `vorkap list dl <list`): a question near
// the top once read its answers from the list's own bytes, asked again and again, and lost
// most of the list. With no terminal to answer from, every question is answered N and every
// line of the list is handled.
TEST_F(ListSourcesTest, AListOnStandardInputIsNeverReadAsAnswers) {
  write_index("r1", {"ask\t1.0a", "bar\t1.0", "foo\t2.0"});
  const std::string foo = publish("r1", "foo");
  write_config({"r1"});
  std::string list = "ASK,1.0\r\n";
  for (int i = 0; i < 20000; ++i) list += "BAR,1.0\r\n";
  write_list(list + "FOO,1.0\r\n");
  std::string vorkap;
  for (const auto& word : vorkap_command()) vorkap += "'" + word + "' ";
  auto shell = [&](const std::string& line) {  // $1 is the download folder
    return std::vector<std::string>{"/bin/sh", "-c", line, "sh", dl().string()};
  };
  struct Case {
    const char* name;
    std::vector<std::string> command;
  };
  // On POSIX the shell redirects, with no controlling terminal (setsid). On Win32 cmd.exe
  // does, as a Windows user's command line would: Wine hands a standard input that a Linux
  // shell redirected over as a handle that tells no file identity, which Windows never does.
  std::vector<Case> cases;
  if (on_win32()) {
    cases = {{"the list file, also given as standard input through cmd.exe",
              {vorkap_command().front(), "cmd.exe", "/c",
               windows_path(vorkap_command().back()) + " list.lst " + windows_path(dl().string()) +
                   " < list.lst"}}};
  } else {
    cases = {
        {"a pipe", shell("cat list.lst | setsid " + vorkap + "/dev/stdin \"$1\"")},
        {"a file through /dev/stdin", shell("setsid " + vorkap + "/dev/stdin \"$1\" <list.lst")},
        {"the list file, also given as standard input",
         shell("setsid " + vorkap + "list.lst \"$1\" <list.lst")},
    };
  }
  for (const auto& c : cases) {
    std::filesystem::remove_all(dl());
    std::filesystem::create_directory(dl());
    testsupport::RunOptions run_options = platform_options(options());
    run_options.timeout_seconds = 30;
    auto result = testsupport::run_process(c.command, run_options);
    EXPECT_EQ(shown(result),
              fetching_indexes() + question("ask", "1.0a", "1.0") + line_end() + fetching("foo"))
        << c.name;
    EXPECT_EQ(result.exit_status, 0) << c.name;
    EXPECT_EQ(dl_files(), std::vector<std::string>{"foo.zip"}) << c.name;
  }
}

// A writer that sends the next line only once the last one has been acted on gets each
// line decided as it comes, not held back until more lines follow.
TEST_F(ListSourcesTest, AListThroughAFifoIsDecidedLineByLine) {
  if (on_win32()) GTEST_SKIP() << "POSIX FIFOs by path";
  write_index("r1", {"foo\t2.0", "baz\t3.0"});
  const std::string foo = publish("r1", "foo");
  const std::string baz = publish("r1", "baz");
  write_config({"r1"});
  // $0 is vorkap, $1 the download folder; BAZ follows only once foo.zip is in (10 s at most).
  const char* command = R"(mkfifo list.fifo && {
      { printf 'FOO,1.0\n'; i=0
        while [ ! -e "$1/foo.zip" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done
        [ -e "$1/foo.zip" ] && printf 'BAZ,1.0\n'; } >list.fifo & } &&
      "$0" list.fifo "$1"; s=$?; rm -f list.fifo; exit $s)";
  testsupport::RunOptions run_options = options();
  run_options.timeout_seconds = 30;
  auto result = testsupport::run_process(
      {"/bin/sh", "-c", command, vorkap_command().front(), dl().string()}, run_options);
  EXPECT_EQ(shown(result), fetching_indexes() + fetching("foo") + fetching("baz"));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(dl_files(), (std::vector<std::string>{"baz.zip", "foo.zip"}));
  EXPECT_EQ(read_file(dl() / "baz.zip"), baz);
}

}  // namespace
