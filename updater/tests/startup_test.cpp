// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up: the usage screen, the TEMP and vorkap.cfg tests, the installed-package list test.
#include "vorkap_under_test.h"

namespace {

using testsupport::write_file;

std::string usage_screen() {
  return vorkap_line("usage_title") + vorkap_line("usage_attribution", testsupport::readme_path()) +
         vorkap_line("usage_version", PROJECT_VERSION_TEXT) +
         vorkap_line("usage_notice", testsupport::licence_path()) + line_end() +
         vorkap_line("usage_command") + vorkap_line("usage_list_argument") +
         vorkap_line("usage_folder_argument");
}

// A command line of options and what the run shows and ends with.
struct OptionCase {
  std::vector<std::string> args;
  Shown shown;
  int status;
};

class StartupTest : public VorkapTest {
 protected:
  // Each case run with a repository that is never asked for anything, and nothing left behind.
  void expect_option_cases(const std::vector<OptionCase>& cases) {
    write_index("r1", {"foo\t1.0"});
    write_config({"r1"});
    for (const auto& c : cases) {
      auto result = run_with(c.args, options());
      EXPECT_EQ(shown(result), c.shown) << c.args[0];
      EXPECT_EQ(result.exit_status, c.status) << c.args[0];
      EXPECT_EQ(work_files(), std::vector<std::string>{"vorkap.cfg"}) << c.args[0];
    }
    EXPECT_TRUE(server().requests().empty());
  }
};

TEST_F(StartupTest, UsageScreenWhenAskedOrAnArgumentIsMissing) {
  const std::vector<std::vector<std::string>> calls = {
      {}, {"list.lst"}, {"/?"}, {"/?", "dl"}, {"list.lst", ""}, {"", ""},
  };
  for (const auto& args : calls) {
    testsupport::RunOptions no_temp = options();
    no_temp.set_env.erase("TEMP");
    no_temp.unset_env.push_back("TEMP");
    auto result = run_with(args, no_temp);
    std::string call = args.empty() ? "none" : args[0] + " " + (args.size() > 1 ? args[1] : "");
    EXPECT_EQ(shown(result), usage_screen()) << call;
    EXPECT_EQ(result.exit_status, 0) << call;
    EXPECT_TRUE(work_files().empty()) << call;
  }
}

// Where TEMP is needed (Win32) it is tested first; elsewhere start-up goes on without it, to
// the missing vorkap.cfg.
TEST_F(StartupTest, TempIsTestedFirstWhereItIsNeeded) {
  for (const char* value : {"unset", ""}) {
    testsupport::RunOptions run_options = options();
    run_options.set_env.erase("TEMP");
    if (std::string(value) == "unset")
      run_options.unset_env.push_back("TEMP");
    else
      run_options.set_env["TEMP"] = "";
    auto result = run_with({"list.lst", dl().string()}, run_options);
    EXPECT_EQ(shown(result),
              vorkap_problem(testsupport::needs_temp() ? "temp_not_set" : "configuration_missing"))
        << value;
    EXPECT_EQ(result.exit_status, 1) << value;
  }
}

// --help, -h and --version wherever they stand, -- before a name that starts with "-", and
// any other option refused in one line, with nothing left behind.
TEST_F(StartupTest, PosixOptions) {
  if (!testsupport::takes_posix_options()) GTEST_SKIP() << "no POSIX options on this platform";
  const Shown refused =
      vorkap_problem("unknown_option_start", "-x" + vorkap_message("unknown_option_end"));
  expect_option_cases({
      {{"--help"}, usage_screen(), 0},
      {{"-h", "list.lst", "dl"}, usage_screen(), 0},
      {{"list.lst", "dl", "--help"}, usage_screen(), 0},
      {{"--version"}, vorkap_line("version_name", PROJECT_VERSION_TEXT), 0},
      {{"-x"}, refused, 1},
      {{"list.lst", "dl", "-x", "--help"}, refused, 1},
      {{"--", "-x", "dl"}, vorkap_problem("package_list_unopenable", "-x"), 1},
      {{"-", "dl"}, vorkap_problem("package_list_unopenable", "-"), 1},
      {{"--", "--help"}, usage_screen(), 0},  // a list, and no folder
      // "/?" first asks for the usage screen, whatever follows it.
      {{"/?", "-x"}, usage_screen(), 0},
      {{"/?", "dl", "--version"}, usage_screen(), 0},
  });

  // After --, a list whose name starts with "-" is read like any other.
  write_file(work() / "-x.lst", "FOO,0.9\r\n");
  publish("r1", "foo");
  auto result = run_with({"--", "-x.lst", dl().string()}, options());
  EXPECT_EQ(shown(result), fetching_indexes() + fetching("foo"));
  EXPECT_EQ(result.exit_status, 0);
}

// Where the platform takes no POSIX options (Win32), --help, -h and --version still do what
// they do on Linux, wherever they stand; every other word keeps its place and meaning: no --,
// and no word refused for its "-".
TEST_F(StartupTest, HelpOptionsWithoutPosixOptions) {
  if (testsupport::takes_posix_options()) GTEST_SKIP() << "POSIX options on this platform";
  expect_option_cases({
      {{"--help"}, usage_screen(), 0},
      {{"-h", "list.lst", "dl"}, usage_screen(), 0},
      {{"list.lst", "dl", "--version"}, vorkap_line("version_name", PROJECT_VERSION_TEXT), 0},
      {{"-x", "dl"}, vorkap_problem("package_list_unopenable", "-x"), 1},
      {{"--", "dl"}, vorkap_problem("package_list_unopenable", "--"), 1},
      {{"-H", "dl"}, vorkap_problem("package_list_unopenable", "-H"), 1},
  });
}

TEST_F(StartupTest, ConfigurationMustBeAFileInTheCurrentFolder) {
  write_list("FOO,1.0\r\n");
  auto missing = run();
  EXPECT_EQ(shown(missing), vorkap_problem("configuration_missing"));
  EXPECT_EQ(missing.exit_status, 1);

  std::filesystem::create_directory(work() / "vorkap.cfg");
  auto folder = run();
  EXPECT_EQ(shown(folder), vorkap_problem("configuration_missing"));
  EXPECT_EQ(folder.exit_status, 1);
}

// On a terminal the letters read right (Win32: through the console's wide output, whatever
// its code page); redirected, the platform's bytes stay as they are (every other test).
TEST_F(StartupTest, ATerminalShowsTheLettersRight) {
  testsupport::RunOptions on_terminal = options();
  on_terminal.output_to_terminal = true;
  on_terminal.set_env["LC_ALL"] = "C.UTF-8";  // the terminal's character set, for Wine
  auto result = run_with({"list.lst", dl().string()}, on_terminal);
  EXPECT_EQ(testsupport::terminal_text(result.out),
            testsupport::vorkap_text("configuration_missing") + "\n");
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_status, 1);
}

TEST_F(StartupTest, HelpIsOnlyTheFirstArgument) {
  // "/?" as the download folder is an ordinary path: start-up goes on to its checks.
  auto result = run_with({"list.lst", "/?"}, options());
  EXPECT_EQ(shown(result), vorkap_problem("configuration_missing"));
  EXPECT_EQ(result.exit_status, 1);
}

TEST_F(StartupTest, AnUnopenableListIsFatalBeforeAnyDownload) {
  write_index("r1", {"foo\t1.0"});
  write_config({"r1"});
  std::filesystem::create_directory(work() / "folder.lst");
  // A wildcard is a name like any other, not expanded into the names it matches. The name
  // reads as it was typed: accented letters in the messages' code page (on Win32 not in the
  // ANSI code page's bytes that the system gives), a control byte as "?".
  struct Case {
    const char* list;
    std::string shown;
  } cases[] = {
      {"missing.lst", "missing.lst"},
      {"folder.lst", "folder.lst"},
      {"*.lst", "*.lst"},
      {"M\xC3\xBCller \xC3\xA9.lst", platform_text("M\xC3\xBCller \xC3\xA9.lst")},
      {"\x1B[2J.lst", "?[2J.lst"},
  };
  for (const auto& c : cases) {
    auto result = run_with({c.list, dl().string()}, options());
    EXPECT_EQ(shown(result), vorkap_problem("package_list_unopenable", c.shown)) << c.list;
    EXPECT_EQ(result.exit_status, 1) << c.list;
  }
  EXPECT_TRUE(server().requests().empty());
}

TEST_F(StartupTest, NothingGoesToStandardErrorAndTheListCanBeAnywhere) {
  write_index("r1", {"foo\t1.0"});
  write_config({"r1"});
  write_file(tmp_ / "lists" / "my list.lst", "FOO,1.0\r\n");
  auto result = run_with({(tmp_ / "lists" / "my list.lst").string(), dl().string()}, options());
  EXPECT_EQ(shown(result), fetching_indexes());
  EXPECT_EQ(result.exit_status, 0);
}

}  // namespace

namespace {

// Started by a shell with standard descriptors closed, VORKAP must not take its own files
// for them: with the input closed, every question reads the input as ended (N), and every
// line of the list is still read. The list is longer than one read of the list reader, so
// that an answer reader on the list's descriptor would find bytes of it left.
TEST_F(StartupTest, ClosedStandardDescriptorsReadAsNothing) {
  write_config({"r1"});
  write_index("r1", {"foo\t1.0a", "bar\t2.0", "baz\t2013-06-15"});
  publish("r1", "bar");
  std::string list = "FOO,1.0\r\n", filler;
  for (int n = 10000; n < 17000; ++n) {
    list += "X" + std::to_string(n) + ",1.0\r\n";
    filler += not_found("x" + std::to_string(n));
  }
  write_list(list + "BAR,1.0\r\nBAZ,1.0\r\n");
  const std::string asked_and_ended = fetching_indexes() + question("foo", "1.0a", "1.0") +
                                      line_end() + filler + fetching("bar") +
                                      question("baz", "2013-06-15", "1.0") + line_end();
  struct Case {
    const char* closed;
    std::string out;
  } cases[] = {
      {"<&-", asked_and_ended},
      {"<&- 2>&-", asked_and_ended},
      {"<&- >&- 2>&-", ""},
  };
  for (const auto& c : cases) {
    // Wine started with all three closed runs no download (Wine's own start-up, which the
    // Win32 program never sees; a closed descriptor is no fault a Windows handle has).
    if (on_win32() && c.out.empty()) continue;
    std::filesystem::remove(dl() / "bar.zip");
    std::vector<std::string> command = {"/bin/sh", "-c",
                                        std::string("exec \"$0\" \"$@\" ") + c.closed};
    for (const auto& word : vorkap_command()) command.push_back(word);
    command.push_back("list.lst");
    command.push_back(dl().string());
    auto result = testsupport::run_process(command, platform_options(options()));
    EXPECT_EQ(shown(result), c.out) << c.closed;
    EXPECT_EQ(result.exit_status, 0) << c.closed;
    EXPECT_EQ(dl_files(), std::vector<std::string>{"bar.zip"}) << c.closed;
    EXPECT_EQ(work_files(), (std::vector<std::string>{"list.lst", "vorkap.cfg"})) << c.closed;
  }
}

}  // namespace
