// SPDX-License-Identifier: GPL-2.0-or-later
// The configuration file vorkap.cfg.
#include "silent_server.h"
#include "vorkap_under_test.h"

namespace {

using testsupport::write_file;

std::string to_upper_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

class ConfigTest : public VorkapTest {
 protected:
  void SetUp() override {
    VorkapTest::SetUp();
    write_list("");
  }
  testsupport::RunResult run_config(const std::string& text) {
    write_file(work() / "vorkap.cfg", text);
    return run();
  }
  // The warning about a line, and the cause line that gives its number.
  Shown warning(const std::string& key, int line) {
    return vorkap_problem("unknown_setting", key) +
           vorkap_cause("setting_line", std::to_string(line));
  }
};

TEST_F(ConfigTest, KeysValuesAndWarnings) {
  write_index("r1", {"foo\t1.0"});
  write_index("r2", {"bar\t1.0"});
  std::string r1 = repo_url("r1");
  auto result = run_config("REPO=" + r1.substr(0, r1.size() - 1) + "\r\n" +  // no final "/"
                           "repo=" + repo_url("r2") + "\n" + "\n" + "Wget=" + test_wget() + "\n" +
                           "WGET = /nowhere\n" + "mirror=x\n" + "REPO " + r1 + "\n");
  EXPECT_EQ(shown(result), warning("", 3) + warning("WGET ", 5) + warning("MIRROR", 6) +
                               warning("REPO " + to_upper_ascii(r1), 7) + fetching_indexes());
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(server().requests(), (std::vector<std::string>{"/r1/index.lst", "/r2/index.lst"}));
}

// vorkap.cfg may come from anywhere: its keys and URLs reach the terminal as text.
TEST_F(ConfigTest, TextsFromTheFileReachTheTerminalAsText) {
  const std::string host = "http://127.0.0.1:" + std::to_string(testsupport::closed_port());
  auto result =
      run_config("\x1B[2J=x\nREPO=" + host + "/\x1B]0;t\x07/\nWGET=" + test_wget() + "\n");
  EXPECT_EQ(shown(result), warning("?[2J", 1) + fetching_indexes() + no_index(host + "/?]0;t?/") +
                               wget_failed(4, host + "/?]0;t?/index.lst"));
  EXPECT_EQ(result.exit_status, 2);
}

// A path that a Windows editor saved in UTF-8 (Notepad does, with a byte-order mark or
// without): the tool is found and run as by that path in the system's own bytes.
TEST_F(ConfigTest, AToolPathWithAccentedLettersInUtf8) {
  const auto folder = tmp_ / "Wg\xC3\xA9t tools";
  std::filesystem::create_directories(folder);
  const auto ran = tmp_ / "ran.txt";
  const std::string tool = write_tool(folder, "wget", "echo ran >>'" + ran.string() + "'; exit 1");
  const std::string url = repo_url("r1");
  for (const std::string start : {"\xEF\xBB\xBF", ""}) {
    std::filesystem::remove(ran);
    auto result = run_config(start + "REPO=" + url + "\r\nWGET=" + tool + "\r\n");
    EXPECT_EQ(shown(result), fetching_indexes() + no_index(url) + wget_failed(1, url + "index.lst"))
        << start.size();
    EXPECT_EQ(result.exit_status, 2) << start.size();
    EXPECT_EQ(testsupport::read_file(ran), "ran\n") << start.size();
  }
}

TEST_F(ConfigTest, ValuesAreKeptWhole) {
  // REPO alone and REPO= both give the URL "/"; later "=" stay in the value.
  auto result = run_config("REPO\nREPO=\nREPO=a=b\nWGET=" + test_wget());
  // Wget takes "a=b" for a host that it cannot find.
  EXPECT_EQ(shown(result), fetching_indexes() + no_index("/") + wget_failed(1, "/index.lst") +
                               no_index("/") + wget_failed(1, "/index.lst") + no_index("a=b/") +
                               wget_failed(4, "a=b/index.lst"));
  EXPECT_EQ(result.exit_status, 2);
}

TEST_F(ConfigTest, TenRepositoriesAndNoMore) {
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += "REPO=" + repo_url("r") + "\n";
  write_index("r", {"foo\t1.0"});
  auto accepted = run_config(ten + "WGET=" + test_wget() + "\n");
  EXPECT_EQ(shown(accepted), fetching_indexes());
  EXPECT_EQ(accepted.exit_status, 0);
  EXPECT_EQ(server().requests().size(), 10u);

  auto refused = run_config("mirror\n" + ten + "WGET=" + test_wget() + "\nREPO=" + repo_url("r"));
  EXPECT_EQ(shown(refused), warning("MIRROR", 1) + vorkap_problem("too_many_repositories"));
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_EQ(server().requests().size(), 10u) << "no index is fetched";
}

TEST_F(ConfigTest, TheDownloadToolMustBeAReadableFile) {
  const Shown fatal = vorkap_problem("download_tool_invalid");
  struct Case {
    const char* name;
    std::string text;
    Shown out;
    int status;
  } cases[] = {
      {"empty file", "", fatal, 1},
      {"no WGET line", "REPO=" + repo_url("r") + "\n", fatal, 1},
      {"empty WGET value", "WGET=\n", fatal, 1},
      {"a folder", "WGET=" + tmp_.str() + "\n", fatal, 1},
      {"the later WGET wins", "WGET=" + test_wget() + "\nWGET=/no/wget\nx\n",
       warning("X", 3) + fatal, 1},
      {"the later valid WGET wins", "WGET=/no/wget\nWGET=" + test_wget(), fetching_indexes(), 0},
  };
  for (const auto& c : cases) {
    auto result = run_config(c.text);
    EXPECT_EQ(shown(result), c.out) << c.name;
    EXPECT_EQ(result.exit_status, c.status) << c.name;
  }
}

// Windows would run a batch file through cmd.exe, which takes & | < > ^ in a package name
// as commands; the same vorkap.cfg is refused on every platform.
TEST_F(ConfigTest, TheDownloadToolMustNotBeABatchFile) {
  write_file(work() / "list.lst", "X&ECHO.INJECTED>HACKED.TXT,1.0\r\n");
  // Windows ignores dots and spaces at the end of a file name, so "tool.bat. ." would open
  // tool.bat there.
  for (const char* name : {"tool.bat", "TOOL.CMD", "Tool.Bat", "tool.cmd.", "tool.bat. ."}) {
    // The file must exist, or the refusal could come from its absence instead of its extension.
    write_file(work() / name, "@echo ran>ran.txt\r\n");
    auto result = run_config(std::string("REPO=") + repo_url("r") + "\nWGET=" + name + "\n");
    EXPECT_EQ(shown(result), vorkap_problem("download_tool_invalid")) << name;
    EXPECT_EQ(result.exit_status, 1) << name;
    std::filesystem::remove(work() / name);
  }
  EXPECT_TRUE(server().requests().empty());
  EXPECT_EQ(work_files(), (std::vector<std::string>{"list.lst", "vorkap.cfg"}));
}

// Opening a file and starting a program stop at a NUL byte: "tool.bat<NUL>.exe" would pass
// the batch-file refusal and start tool.bat. A DOS command tail ends at its first CR, which
// would cut Wget's arguments before -q and -O. A value that holds either is refused.
TEST_F(ConfigTest, AValueHoldingANulByteOrACarriageReturnIsRefused) {
  using namespace std::string_literals;
  write_file(work() / "tool.bat",
             on_win32() ? "@echo ran>ran.txt\r\n" : "#!/bin/sh\necho ran>ran.txt\n");
  std::filesystem::permissions(work() / "tool.bat", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add);
  write_index("r", {"foo\t1.0"});
  const std::string repo = "REPO=" + repo_url("r") + "\n";
  const Shown fatal = vorkap_problem("download_tool_invalid");
  struct Case {
    const char* name;
    std::string text;
    Shown shown;
    int status;
    std::vector<std::string> requests;
  } cases[] = {
      {"a batch file before the NUL", repo + "WGET=tool.bat\0.exe\n"s, fatal, 1, {}},
      {"the real tool before the NUL", repo + "WGET=" + test_wget() + "\0\n"s, fatal, 1, {}},
      {"a NUL in a repository",
       "REPO=" + repo_url("x") + "\0"s + repo_url("r") + "\n" + repo + "WGET=" + test_wget() + "\n",
       warning("REPO", 1) + fetching_indexes(),
       0,
       {"/r/index.lst"}},
      {"a CR in a repository",
       "REPO=" + repo_url("x") + "\r" + repo_url("r") + "\r\n" + repo + "WGET=" + test_wget() +
           "\n",
       warning("REPO", 1) + fetching_indexes(),
       0,
       {"/r/index.lst"}},
      {"a CR after the tool's path", repo + "WGET=" + test_wget() + "\r\r\n", fatal, 1, {}},
  };
  for (const auto& c : cases) {
    const auto asked_before = static_cast<std::ptrdiff_t>(server().requests().size());
    auto result = run_config(c.text);
    EXPECT_EQ(shown(result), c.shown) << c.name;
    EXPECT_EQ(result.exit_status, c.status) << c.name;
    const auto asked = server().requests();
    EXPECT_EQ(std::vector<std::string>(asked.begin() + asked_before, asked.end()), c.requests)
        << c.name;
    EXPECT_EQ(work_files(), (std::vector<std::string>{"list.lst", "tool.bat", "vorkap.cfg"}))
        << c.name;
  }
}

// Windows editors begin a file with a UTF-8 byte-order mark; only there is it skipped.
TEST_F(ConfigTest, AByteOrderMarkIsSkippedAtTheStartOnly) {
  const std::string mark = "\xEF\xBB\xBF";
  write_index("r", {"foo\t2.0"});
  publish("r", "foo");
  write_file(work() / "list.lst", "FOO,1.0\r\n");
  auto at_start = run_config(mark + "REPO=" + repo_url("r") + "\r\nWGET=" + test_wget() + "\r\n");
  EXPECT_EQ(shown(at_start), fetching_indexes() + fetching("foo"));
  EXPECT_EQ(at_start.exit_status, 0);

  auto later = run_config("REPO=" + repo_url("r") + "\r\n" + mark + "WGET=" + test_wget() + "\r\n");
  EXPECT_EQ(shown(later), warning(mark + "WGET", 2) + vorkap_problem("download_tool_invalid"));
  EXPECT_EQ(later.exit_status, 1);

  auto twice = run_config(mark + mark + "WGET=" + test_wget() + "\r\n");
  EXPECT_EQ(shown(twice), warning(mark + "WGET", 1) + vorkap_problem("download_tool_invalid"));
}

TEST_F(ConfigTest, LineEndsAtTheEndOfTheFile) {
  // A last line without a line end counts; an extra empty line at the end draws a warning.
  auto without_end = run_config("WGET=" + test_wget());
  EXPECT_EQ(shown(without_end), fetching_indexes());
  auto with_empty_line = run_config("WGET=" + test_wget() + "\r\n\r\n");
  EXPECT_EQ(shown(with_empty_line), warning("", 2) + fetching_indexes());
}

}  // namespace
